// The samples of one application as the board reads them: the regular
// files under its folder's samples/, in its subfolders too, never through
// a link, never outside the folder, never more than a cap.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file the board will read whole at most.
inline constexpr long long kMaxServedFile = 64LL * 1024 * 1024;

struct SampleFile {
  std::string name;  // its path under samples/: "logo.ans", "pack/one.ans"
  long long size = 0;
};

// Every sample, sorted by name.
std::vector<SampleFile> SampleFiles(const std::string& folder);

// The bytes of one of them, or nothing (gone, a link, too large); only
// its first bytes where limit says so.
std::optional<std::string> SampleBytes(const std::string& folder, std::string_view name, size_t limit = 0);
