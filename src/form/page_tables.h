// The built-in page definitions of both applications.
#pragma once

#include "form/form_model.h"

extern const PageTable kGeneralInfo;  // 476, "General Info"
extern const PageTable kSceneInformation;  // 490, "Scene Information"
extern const PageTable kAnsiArtInformation;  // 504, "Ansi Art Information"
extern const PageTable kAsciiArtInformation;  // 518, "Ascii Art Information"
extern const PageTable kRipArtInformation;  // 532, "Rip Art Information"
extern const PageTable kVgaArtInformation;  // 546, "Vga Art Information"
extern const PageTable kArtistFinalComments;  // 560, "Final Comments"
extern const PageTable kSysOpGeneralInfo;  // 574, "SysOp General Info"
extern const PageTable kBoardInformation;  // 588, "Board Information"
extern const PageTable kMoreBoardInformation;  // 602, "More Board Information"
extern const PageTable kBoardFinalComments;  // 616, "Final Comments"
