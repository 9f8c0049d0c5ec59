// The configuration file (--config FILE): the group's own details and the
// hosting settings that are options too, in TOML. The command line is read
// over it, so that an option given there wins.
#pragma once

#include <string>
#include <string_view>

#include "program_options.h"

// Reads the file at path onto options. Returns the fault as one line that
// names the file and, where there is one, the line and the key
// ("kvr.toml:3: key 'submision' is not known"), or an empty text.
std::string ReadProgramConfig(const std::string& path, ProgramOptions& options);

// The same for the file's text; path only names it in a fault.
std::string ReadProgramConfigText(std::string_view text, const std::string& path, ProgramOptions& options);
