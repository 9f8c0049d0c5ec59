/*
 * Returns the inbox path's text before its first slash.
 */
#include "output/application_reference.h"

std::string ApplicationReference(const std::string& inboxPath) { return inboxPath.substr(0, inboxPath.find('/')); }
