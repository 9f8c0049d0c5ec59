// The inbox: where many applicants share one program (a door, a server, an
// ssh login), each completed application gets a folder of its own under one
// directory, so that none ever replaces another and a listing sorts in
// arrival order. Folders and files are private to the owner, or to the
// owner and one group, whatever the umask.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

struct InboxSetting {
  std::string directory;       // where the folders go
  std::optional<gid_t> group;  // --inbox-group: folders 0750/files 0640 owned by it; else 0700/0600
};

// From now on WriteApplicationFile stores each application in a new folder of
// its own under the directory ("20261213T061502Z-0001/ab-kvr.app"), never
// replacing another. Without it a local run replaces its own file as before.
void UseInbox(const InboxSetting& setting);
// Back to a local run's single file.
void StopUsingInbox();
// The inbox path of the last file written ("20261213T061502Z-0001/ab-kvr.app"), empty if none.
const std::string& LastInboxPath();

// Whether UseInbox was called; for the application file's writer.
bool InboxInUse();

// Stores the file's bytes as name in a new folder stamped with the time
// now. A failure removes what it made and ends the program through
// FailProgram with the failure's code. writeCall writes the bytes, as
// write(2) does.
using InboxWriteCall = ssize_t (*)(int fd, const void* data, size_t size);
void WriteIntoInbox(const std::string& name, std::string_view bytes, std::chrono::system_clock::time_point now,
                    InboxWriteCall writeCall);

// The folder name for a time and a sequence number: "20261213T061502Z-0001".
std::string InboxFolderName(std::chrono::system_clock::time_point now, int sequence);

// Reads --inbox-group: a group name or number the program runs in. On a
// fault returns nullopt with one line in error.
std::optional<gid_t> InboxGroupNamed(const std::string& name, std::string& error);
