// kvr-app --add-reviewer NAME and --remove-reviewer NAME: the review
// board's accounts, managed from the host's shell.
#pragma once

#include <optional>

#include "program_options.h"

// The accounts file the options name: --reviewers, else beside the inbox.
std::string ReviewerAccountsPath(const ProgramOptions& options);

// Adds or removes the reviewer the options name, and returns the exit
// status; nothing when the options ask for neither.
std::optional<int> RunReviewerCommand(const ProgramOptions& options);
