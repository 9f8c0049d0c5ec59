#include "output/application_file.h"

// Addresses under a reserved example domain: no real mailbox is implied.
const char* const SubmissionAddress = "apply@kolvar.example";
const char* const FirstContactAddress = "talbrisk@kolvar.example";
const char* const SecondContactAddress = "staff@kolvar.example";

std::string FileStem(const FormModel& model) {
  std::string stem = model.answer[1][2];
  for (char& c : stem) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return stem;
}

// The writer comes in a later change.
void WriteApplicationFile(const FormModel&) {}
