// The reference of an application stored in an inbox: the name of its
// folder ("20261213T061502Z-0001"), which the applicant quotes with the
// samples and the session's log line carries.
#pragma once

#include <string>

// Empty for a file that went into the output directory, not an inbox.
std::string ApplicationReference(const std::string& inboxPath);
