// The information screen: a short text about the group under the header
// picture, until Enter is pressed.
#pragma once

#include <array>
#include <string_view>

inline constexpr int kInformationLines = 14;
extern const std::array<std::string_view, kInformationLines> InformationText;

void ShowInformation();
