#include "program_config.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

// The parser reports a fault as a value; toml++ is kept to this file.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace {

// What a key's value may be.
enum class ValueKind {
  kText,          // a string
  kTextOrNumber,  // a string or a whole number (a port, a group's number, a colour count)
  kNumber,        // a whole number
  kOneLine,       // a string of printable ASCII on one line: shown on the screen and in the file
  kTextList,      // an array of strings, each given to a repeatable option
  kCommand,       // an array of strings: a program and its arguments, run with no shell
};

// One row per key: the option it stands for, or the group's detail it sets.
struct KeyRow {
  std::string_view key;
  ValueKind kind;
  std::string_view option;                // empty for a group's detail
  std::string GroupDetails::* detail;     // null for an option
};

constexpr KeyRow kKeyRows[] = {
    {"submission", ValueKind::kOneLine, "", &GroupDetails::submissionAddress},
    {"first_contact", ValueKind::kOneLine, "", &GroupDetails::firstContactAddress},
    {"second_contact", ValueKind::kOneLine, "", &GroupDetails::secondContactAddress},
    {"public_url", ValueKind::kOneLine, "", &GroupDetails::publicUrl},
    {"serve", ValueKind::kTextOrNumber, "--serve", nullptr},
    {"max_sessions", ValueKind::kNumber, "--max-sessions", nullptr},
    {"max_sessions_per_address", ValueKind::kNumber, "--max-sessions-per-address", nullptr},
    {"trusted_proxies", ValueKind::kTextList, "--trusted-proxy", nullptr},
    {"user", ValueKind::kText, "--user", nullptr},
    {"inbox", ValueKind::kText, "--inbox", nullptr},
    {"inbox_group", ValueKind::kTextOrNumber, "--inbox-group", nullptr},
    {"log", ValueKind::kText, "--log", nullptr},
    {"reviewers", ValueKind::kText, "--reviewers", nullptr},
    {"output_dir", ValueKind::kText, "--output-dir", nullptr},
    {"charset", ValueKind::kText, "--charset", nullptr},
    {"colors", ValueKind::kTextOrNumber, "--colors", nullptr},
    {"on_application", ValueKind::kCommand, "", nullptr},
};

const KeyRow* FindKey(std::string_view key) {
  for (const KeyRow& row : kKeyRows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

bool IsOneLineOfPrintableText(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

const char* KindWanted(ValueKind kind) {
  switch (kind) {
    case ValueKind::kNumber: return "a whole number";
    case ValueKind::kTextOrNumber: return "a string or a whole number";
    case ValueKind::kTextList: return "an array of strings";
    case ValueKind::kCommand: return "an array of strings: the program, then its arguments";
    case ValueKind::kText:
    case ValueKind::kOneLine: return "a string";
  }
  return "a string";
}

// The value as text, or nothing where its type is not one the key takes.
std::optional<std::string> ValueText(const toml::node& node, ValueKind kind) {
  if (const auto* text = node.as_string(); text != nullptr && kind != ValueKind::kNumber) return text->get();
  if (const auto* number = node.as_integer(); number != nullptr && kind != ValueKind::kText && kind != ValueKind::kOneLine) {
    return std::to_string(number->get());
  }
  return std::nullopt;
}

// Sets one key; returns what is wrong with it, without the place.
std::string ApplyKey(const KeyRow& row, const toml::node& node, ProgramOptions& options) {
  const std::string name = "key '" + std::string(row.key) + "'";
  if (row.kind == ValueKind::kCommand) {
    const toml::array* array = node.as_array();
    std::vector<std::string> command;
    if (array != nullptr) {
      for (const toml::node& item : *array) {
        const auto* text = item.as_string();
        // A NUL would end the argument early; the program's name is never empty.
        if (text == nullptr || text->get().find('\0') != std::string::npos ||
            (command.empty() && text->get().empty())) {
          return name + " takes " + KindWanted(row.kind);
        }
        command.push_back(text->get());
      }
    }
    if (command.empty()) return name + " takes " + KindWanted(row.kind);
    options.onApplication = std::move(command);
    return std::string();
  }
  if (row.kind == ValueKind::kTextList) {
    const toml::array* array = node.as_array();
    if (array == nullptr) return name + " takes " + KindWanted(row.kind);
    for (const toml::node& item : *array) {
      KeyRow one = row;
      one.kind = ValueKind::kText;
      if (std::string fault = ApplyKey(one, item, options); !fault.empty()) return fault;
    }
    return std::string();
  }
  const std::optional<std::string> value = ValueText(node, row.kind);
  if (!value) return name + " takes " + KindWanted(row.kind);
  if (row.detail != nullptr) {
    if (!IsOneLineOfPrintableText(*value)) return name + " is not one line of printable text";
    options.group.*row.detail = *value;
    return std::string();
  }
  std::string error = ApplyOption(options, row.option, *value);
  // The option's own words, said of the key: "option '--charset' takes ..." becomes "key 'charset' takes ...".
  const std::string optionName = "option '" + std::string(row.option) + "'";
  if (error.starts_with(optionName)) error.replace(0, optionName.size(), name);
  return error;
}

// The [samples] table: whole numbers of at least one, each limit of an
// application's samples. A fault's line is the inner key's.
std::string ApplySamplesTable(const toml::node& node, ProgramOptions& options, uint32_t& line) {
  const toml::table* table = node.as_table();
  if (table == nullptr) return "key 'samples' takes a table";
  struct Limit {
    std::string_view key;
    int ProgramOptions::* value;
    int64_t most;
  };
  static constexpr Limit kLimits[] = {
      {"max_file_mb", &ProgramOptions::samplesMaxFileMb, 4096},
      {"max_total_mb", &ProgramOptions::samplesMaxTotalMb, 65536},
      {"max_files", &ProgramOptions::samplesMaxFiles, 10000},
  };
  for (const auto& [key, value] : *table) {
    line = key.source().begin.line;
    const auto found = std::find_if(std::begin(kLimits), std::end(kLimits), [&](const Limit& limit) { return limit.key == key.str(); });
    if (found == std::end(kLimits)) return "key 'samples." + std::string(key.str()) + "' is not known";
    const auto* number = value.as_integer();
    if (number == nullptr || number->get() < 1 || number->get() > found->most) {
      return "key 'samples." + std::string(key.str()) + "' takes a whole number from 1 to " + std::to_string(found->most);
    }
    options.*(found->value) = static_cast<int>(number->get());
  }
  return std::string();
}

std::string Located(const std::string& path, uint32_t line, const std::string& fault) {
  return path + ":" + std::to_string(line) + ": " + fault;
}

}  // namespace

std::string ReadProgramConfigText(std::string_view text, const std::string& path, ProgramOptions& options) {
  toml::parse_result parsed = toml::parse(text, path);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    return Located(path, error.source().begin.line, std::string(error.description()));
  }
  // The keys in the order of their lines, so that the first fault in the file is the one told.
  struct Entry {
    uint32_t line;
    std::string key;
    const toml::node* value;
  };
  std::vector<Entry> entries;
  for (const auto& [key, value] : parsed.table()) entries.push_back({key.source().begin.line, std::string(key.str()), &value});
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.line < b.line; });
  for (const Entry& entry : entries) {
    if (entry.key == "samples") {
      uint32_t line = entry.line;
      if (const std::string fault = ApplySamplesTable(*entry.value, options, line); !fault.empty()) return Located(path, line, fault);
      continue;
    }
    const KeyRow* row = FindKey(entry.key);
    if (row == nullptr) return Located(path, entry.line, "key '" + entry.key + "' is not known");
    const std::string fault = ApplyKey(*row, *entry.value, options);
    if (!fault.empty()) return Located(path, entry.line, fault);
  }
  return std::string();
}

std::string ReadProgramConfig(const std::string& path, ProgramOptions& options) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return path + ": cannot be read: " + std::strerror(errno);
  std::string text;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError != 0) return path + ": cannot be read: " + std::strerror(readError);
  return ReadProgramConfigText(text, path, options);
}
