// The directory the application file goes into.
#pragma once

#include <string>

// Makes directory the current one, so that the file, its temporary name and
// every failure of the writer work there as in the starting directory. An
// empty name keeps the current directory. A directory that cannot be
// entered is reported on standard error; the result is then false.
bool EnterOutputDirectory(const std::string& directory);
