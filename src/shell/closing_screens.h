// The two pages of instructions after a completed application, and the
// sign-off screen that ends the program.
#pragma once

#include <string>
#include <string_view>

void TypewriterLine(std::string_view text);
void ClearClosingArea();
void WaitForEnter();
[[noreturn]] void ShowArtistClosing(const std::string& stem);
[[noreturn]] void ShowBoardClosing(const std::string& stem);
