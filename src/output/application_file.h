// The application file: the whole form as plain code page 437 text with
// CR LF line ends, named after the applicant's two-letter abbreviation.
#pragma once

#include <optional>
#include <string>

#include "form/form_model.h"
#include "output/group_details.h"
#include "output/inbox.h"
#include "output/write_outcome.h"

// The answer to " 2-letter abbrev: " (the form's file stem field) with only
// A-Z lowered.
std::string FileStem(const FormModel& model);

// Writes "<stem>-kvr.app": into a new folder of its own in the inbox where
// there is one, else into the current directory, replacing an earlier file
// of that name only once the new one is complete on disk. group gives the
// addresses the file names. Returns what was stored, or the failure when
// the abbreviation cannot name the file (form/file_stem.h) or the file
// cannot be written; a failure leaves nothing half-written.
WriteOutcome WriteApplicationFile(const FormModel& model, const GroupDetails& group,
                                  const std::optional<InboxSetting>& inbox, const WriterCalls& calls = {});
