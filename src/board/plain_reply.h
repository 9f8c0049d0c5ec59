// Short replies of the server's routes: a status and a line of text.
#pragma once

#include <string>

#include "web/http_route.h"

HttpReply PlainReply(int status, std::string text);
