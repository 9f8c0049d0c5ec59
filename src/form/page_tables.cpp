// The eleven built-in page tables. Prompts are right-aligned with leading
// blanks so that their colons line up; the answer field follows the prompt's
// last character. Misspellings are part of the texts.
#include "form/page_tables.h"

// clang-format off

// The personal questions open both applications.
constexpr std::array<PageTableRow, kFormRows> kPersonalRows = {{
    {"     Your handle: ", 25},
    {" 2-letter abbrev: ", 2, true},
    {"       Real name: ", 58},
    {"             Age: ", 2},
    {"       Sex (M/F): ", 1},
    {"  Street address: ", 58},
    {"     City, State: ", 58},
    {"         Country: ", 58},
    {"      Data phone: ", 19},
    {"     Voice phone: ", 19},
    {"        Homepage: ", 58},
    {"       E-Mail(s): ", 58},
    {"                  ", 58},
}};

// Shares kPersonalRows with kSysOpGeneralInfo: every prompt there is 18 characters, so a field
// starts at column 20 and a 58-wide one closes its bracket in column 78. The abbreviation is the
// only row there with its third value set.
const PageTable kGeneralInfo = {"General Info", kPersonalRows};

// Rows whose prompt is blank or carries the rest of a question still get a full-width field, so a
// long answer can run over several rows.
const PageTable kSceneInformation = {"Scene Information", {{
    {"    Years BBSing: ", 3},
    {" Are you a sysop: ", 1},
    {"  ├── Board name: ", 40},
    {"  └ Board number: ", 40},
    {" Previous groups: ", 58},
    {"                  ", 58},
    {"   Active groups: ", 58},
    {"                  ", 58},
    {" Boards that you: ", 58},
    {"    access (with  ", 58},
    {"      the phone)  ", 58},
    {"                  ", 58},
    {"                  ", 58},
}}};

// Each prompt here is 41 characters, so the 35-wide fields start at column 43 and close in 78; the
// Comments rows pair an 11-character prompt with a 65-wide field, which also closes in 78.
const PageTable kAnsiArtInformation = {"Ansi Art Information", {{
    {"          Years you've been making ansi: ", 3},
    {" Lenght (in lines) of your longest ansi: ", 3},
    {" How many screens can you do in a month: ", 3},
    {"             Your preferred ansi editor: ", 35},
    {"", 0},
    {" From 0-10, how do you  ┌         Logos: ", 2},
    {" classify yourself in:──┤        Copies: ", 2},
    {"                        └ Original Pics: ", 2},
    {"", 0},
    {"             Your favorite ansi artists: ", 35},
    {"                                         ", 35},
    {" Comments: ", 65},
    {"           ", 65},
}}};

// Like the ansi page but with one rating row, so three empty spacer rows and four Comments rows
// fill the thirteen.
const PageTable kAsciiArtInformation = {"Ascii Art Information", {{
    {"         Years you've been making ascii: ", 3},
    {" How many screens can you do in a month: ", 3},
    {"            Your preferred ascii editor: ", 35},
    {"", 0},
    {" From 0-10, how do you clasify yourself: ", 2},
    {"", 0},
    {"            Your favorite ascii artists: ", 35},
    {"                                         ", 35},
    {"", 0},
    {" Comments: ", 65},
    {"           ", 65},
    {"           ", 65},
    {"           ", 65},
}}};

// Same layout as the ascii page; only the words differ.
const PageTable kRipArtInformation = {"Rip Art Information", {{
    {"           Years you've been making rip: ", 3},
    {" How many screens can you do in a month: ", 3},
    {"              Your preferred rip editor: ", 35},
    {"", 0},
    {" From 0-10, how do you clasify yourself: ", 2},
    {"", 0},
    {"              Your favorite rip artists: ", 35},
    {"                                         ", 35},
    {"", 0},
    {" Comments: ", 65},
    {"           ", 65},
    {"           ", 65},
    {"           ", 65},
}}};

// The "(freehand, rendered, scanned, etc)" row has length 0 and only explains the question above
// it; with one spacer fewer than the ascii page, three Comments rows remain.
const PageTable kVgaArtInformation = {"Vga Art Information", {{
    {"           Years you've been making vga: ", 3},
    {" How many screens can you do in a month: ", 3},
    {"              Your preferred vga editor: ", 35},
    {"", 0},
    {" From 0-10, how do you clasify yourself: ", 2},
    {"                 Type of vga art you do: ", 35},
    {"     (freehand, rendered, scanned, etc)  ", 0},
    {"              Your favorite vga artists: ", 35},
    {"                                         ", 35},
    {"", 0},
    {" Comments: ", 65},
    {"           ", 65},
    {"           ", 65},
}}};

// Both applications end on the same page.
constexpr std::array<PageTableRow, kFormRows> kFinalCommentsRows = {{
    {" Now, explain why do you want to join KOlVAR.", 0},
    {" Also tell some references and make any comments here.", 0},
    {" ", 75},
    {" ", 75},
    {" ", 75},
    {" ", 75},
    {" ", 75},
    {" ", 75},
    {" ", 75},
    {" ", 75},
    {" ", 75},
    {" ", 75},
    {" ", 75},
}};

// The first two rows are text with length 0; each " " row puts a 75-wide field in columns 3 to 77.
const PageTable kArtistFinalComments = {"Final Comments", kFinalCommentsRows};

const PageTable kSysOpGeneralInfo = {"SysOp General Info", kPersonalRows};

// Only the first three fields and the ldcallers answer are shorter than 58; the three rows under
// "Board affs.:" and the four under "Some cool users:" extend those answers.
const PageTable kBoardInformation = {"Board Information", {{
    {"      Board name: ", 19},
    {"     Board phone: ", 19},
    {"      Open hours: ", 19},
    {"     Board affs.: ", 58},
    {"    and position  ", 58},
    {"                  ", 58},
    {"                  ", 58},
    {" Have ldcallers?: ", 1},
    {" Some cool users: ", 58},
    {"                  ", 58},
    {"                  ", 58},
    {"                  ", 58},
    {"                  ", 58},
}}};

// The 34-character prompts put the 40-wide fields in columns 36 to 75.
const PageTable kMoreBoardInformation = {"More Board Information", {{
    {" Board Type (Art/Hacker/Anarchy): ", 40},
    {"      Board Manager (PCB/OBV/RA): ", 19},
    {"", 0},
    {" What are the coolest things you: ", 40},
    {"              have on your board  ", 40},
    {"                                  ", 40},
    {"                                  ", 40},
    {"                                  ", 40},
    {"                                  ", 40},
    {"                                  ", 40},
    {"                                  ", 40},
    {"                                  ", 40},
    {"                                  ", 40},
}}};

const PageTable kBoardFinalComments = {"Final Comments", kFinalCommentsRows};

// clang-format on
