// The name a sample is stored under, made from the name it was uploaded
// with: the last part of any path, no control or reserved characters, no
// leading dot, valid UTF-8, short enough for any file system; never empty.
#pragma once

#include <string>
#include <string_view>

constexpr size_t kMaxSampleNameBytes = 120;

std::string SafeSampleName(std::string_view uploaded);

// The name with a number added before its extension, for the second and
// later files of one name: "logo.ans", 2 -> "logo-2.ans".
std::string NumberedSampleName(const std::string& name, int number);

// %XX escapes decoded (the name travels percent-encoded in a header);
// empty when an escape is broken.
std::string PercentDecoded(std::string_view text);
