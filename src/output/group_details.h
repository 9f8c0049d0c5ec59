// The group's own details as the application file and the closing screens
// show them: the three addresses and where the browser front is reached.
// The configuration file may change them; these are the values without one.
#pragma once

#include <string>

struct GroupDetails {
  // Addresses under a reserved example domain: no real mailbox is implied.
  std::string submissionAddress = "apply@kolvar.example";
  std::string firstContactAddress = "talbrisk@kolvar.example";
  std::string secondContactAddress = "staff@kolvar.example";
  std::string publicUrl;  // the browser front's address for applicants; empty: none is named
};
