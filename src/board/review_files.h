// The files of one application's folder as the board reads them: never
// through a link, never outside the folder, never more than a cap.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file the board will read whole at most.
inline constexpr long long kMaxServedFile = 64LL * 1024 * 1024;

struct FolderFile {
  std::string name;
  long long size = 0;
};

// The regular files in <inbox>/<reference>/<sub> (sub empty: the folder
// itself), sorted by name; hidden files still being written are left out.
std::vector<FolderFile> FolderFiles(const std::string& inbox, std::string_view reference, std::string_view sub);

// The bytes of one of them, or nothing (gone, a link, too large).
std::optional<std::string> FolderFileBytes(const std::string& inbox, std::string_view reference, std::string_view sub,
                                           std::string_view name);
