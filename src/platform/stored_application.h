// A completed application as it was stored: what the front may hand the
// applicant, and what the session log names.
#pragma once

#include <string>

struct StoredApplication {
  std::string fileName;   // as the closing screens name it, in UTF-8
  std::string bytes;      // the whole file
  std::string inboxPath;  // "20261213T061502Z-0001/ab-kvr.app" in an inbox, else empty
};
