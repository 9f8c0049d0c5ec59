// The two pages of instructions after a completed application, and the
// sign-off screen that ends the program.
#pragma once

#include <string>
#include <string_view>

#include "output/group_details.h"

// What the closing screens name: the file, the group's addresses, and the
// application's reference where it went into an inbox (empty otherwise),
// and the one-time code that opens the upload of its samples at the
// group's public address (empty where there is none).
struct ClosingFacts {
  std::string stem;
  GroupDetails group;
  std::string reference;
  std::string sampleCode{};
};

void TypewriterLine(std::string_view text);
void ClearClosingArea();
void WaitForEnter();
[[noreturn]] void ShowArtistClosing(const ClosingFacts& facts);
[[noreturn]] void ShowBoardClosing(const ClosingFacts& facts);
