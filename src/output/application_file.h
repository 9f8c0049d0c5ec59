// The application file: the whole form as plain code page 437 text with
// CR LF line ends, named after the applicant's two-letter abbreviation.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "form/form_model.h"

extern const char* const SubmissionAddress;
extern const char* const FirstContactAddress;
extern const char* const SecondContactAddress;

// The answer to " 2-letter abbrev: " with only A-Z lowered.
std::string FileStem(const FormModel& model);

// Writes "<stem>-kvr.app" into the current directory, replacing an earlier
// file of that name only once the new one is complete on disk. A name that
// cannot be made, or a file that cannot be written, ends the program
// through FailProgram.
void WriteApplicationFile(const FormModel& model);

// The wall clock that stamps the file; nullptr puts the system clock back.
using WallClock = std::chrono::system_clock::time_point (*)();
void SetApplicationClock(WallClock clock);

// The call that writes the file's bytes, with the signature of write(2);
// nullptr puts write(2) back. Lets a failing disk be simulated.
using FileWriteCall = ssize_t (*)(int fd, const void* data, size_t size);
void SetFileWriteCall(FileWriteCall call);
