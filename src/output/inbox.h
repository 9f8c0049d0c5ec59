// The inbox: where many applicants share one program (a door, a server, an
// ssh login), each completed application gets a folder of its own under one
// directory, so that none ever replaces another and a listing sorts in
// arrival order. Folders and files are private to the owner, or to the
// owner and one group, whatever the umask.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "output/write_outcome.h"

struct InboxSetting {
  std::string directory;       // where the folders go
  std::optional<gid_t> group;  // --inbox-group: folders 0750/files 0640 owned by it; else 0700/0600
  // Told true before the write starts and false when it is over, so that
  // a server stopping lets a session that is writing finish; may be unset.
  std::function<void(bool)> writing{};
};

// A folder is built under a name starting so, hidden from a listing, and
// renamed into place whole; one left by a killed writer is swept once it
// is this old.
constexpr std::string_view kInboxHiddenPrefix = ".tmp-";
constexpr std::chrono::hours kInboxLeftoverAge{1};

// Stores the file's bytes as name in a new folder of its own under the
// setting's directory, stamped with the time now, never replacing another.
// Returns the inbox path ("20261213T061502Z-0001/ab-kvr.app"), or the
// failure, after removing what it made. writeCall writes the bytes, as
// write(2) does.
using InboxWriteCall = ssize_t (*)(int fd, const void* data, size_t size);
std::variant<std::string, WriteFailure> WriteIntoInbox(const InboxSetting& setting, const std::string& name,
                                                       std::string_view bytes,
                                                       std::chrono::system_clock::time_point now,
                                                       InboxWriteCall writeCall);

// Removes the hidden folders older than kInboxLeftoverAge that killed
// writers left under directory; a writer still at work is younger.
void SweepInboxLeftovers(const std::string& directory, std::chrono::system_clock::time_point now);

// The folder name for a time and a sequence number: "20261213T061502Z-0001".
std::string InboxFolderName(std::chrono::system_clock::time_point now, int sequence);

// Reads --inbox-group: a group name or number the program runs in. On a
// fault returns nullopt with one line in error.
std::optional<gid_t> InboxGroupNamed(const std::string& name, std::string& error);
