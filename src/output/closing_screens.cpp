#include "output/closing_screens.h"

#include "screen/text_console.h"

// The closing screens come in a later change.
void TypewriterLine(std::string_view) {}
void ClearClosingArea() {}
void WaitForEnter() {}
void ShowArtistClosing(const std::string&) { EndProgram(); }
void ShowBoardClosing(const std::string&) { EndProgram(); }
