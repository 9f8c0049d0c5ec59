// The directory the application file goes into.
#pragma once

#include <string>

// Makes directory the current one, so that the file, its temporary name and
// every failure of the writer work there as in the starting directory. An
// empty name keeps the current directory. The directory is then checked to
// take new files, by making and removing a hidden entry, so that a finished
// form never meets a directory it cannot be stored in. A directory that
// cannot be entered or written in is reported on standard error in one
// line; the result is then false.
bool EnterOutputDirectory(const std::string& directory);
