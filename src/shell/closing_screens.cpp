#include "shell/closing_screens.h"

#include <initializer_list>

#include "platform/keys.h"
#include "screen/art_images.h"
#include "screen/palette_fader.h"
#include "screen/text_console.h"

namespace {

constexpr int kClosingTop = 8;
constexpr int kClosingBottom = 22;
constexpr int kTypewriterSteps = 1500;

// One line of a closing page, and whether a pause follows it.
struct ClosingLine {
  std::string text;
  bool pause = false;
};

// A pause that a key cuts short; the key stays waiting for WaitForEnter.
constexpr bool kPause = true;

void TypeLines(std::initializer_list<ClosingLine> lines) {
  for (const ClosingLine& line : lines) {
    TypewriterLine(line.text);
    if (line.pause) SleepSeconds(1);
  }
}

// A line with a configured address in it, cut where the row ends.
std::string WithinRow(std::string text) {
  constexpr size_t kWidth = kScreenColumns - 1;
  if (text.size() > kWidth) text.resize(kWidth);
  return text;
}

std::string FileLine(const std::string& stem) { return " 1. The text file generated (" + stem + "-kvr.app)"; }

// The upload page at the browser front's public address.
std::string SamplesAddress(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url + "/samples";
}

// Where the application went into an inbox, the last lines of the second
// page (rows 17-19, blank otherwise) say that it arrived, its reference and
// where the samples go.
void TypeArrival(const ClosingFacts& facts) {
  const GroupDetails& group = facts.group;
  if (facts.reference.empty()) {
    TypeLines({{""}, {""}, {""}});
    return;
  }
  TypewriterLine(" Your application arrived. Its reference is " + facts.reference + ".");
  TypewriterLine(WithinRow(" Quote it when you e-mail your samples to " + group.submissionAddress +
                           (group.publicUrl.empty() ? "." : ",")));
  if (!facts.sampleCode.empty()) {
    TypewriterLine(WithinRow(" or upload them with the code " + facts.sampleCode + " at " + SamplesAddress(group.publicUrl)));
    return;
  }
  TypewriterLine(group.publicUrl.empty() ? "" : WithinRow(" or send them at " + group.publicUrl));
}

// The second page and the sign-off screen, the same for both applications
// but for the kind of artwork the reminder asks for.
[[noreturn]] void FinishClosing(const ClosingFacts& facts, const char* artwork) {
  const std::string& stem = facts.stem;
  const std::string& submission = facts.group.submissionAddress;
  ClearClosingArea();
  TypeLines({{""},
             {" After creating it, send the ZIP/ARJ file to KOLVAR PRODUCTIONS, attached"},
             {" (or uuencoded) in an e-mail message. This message should be sent to:"},
             {WithinRow("         ->  " + submission + "  <-")},
             {""},
             {" You'll be notified soon."},
             {""},
             {" - Talbrisk"},
             {""}});
  TypeArrival(facts);
  TypeLines({{"Press enter..."}});
  WaitForEnter();

  FadeOut();
  ClearScreen();
  PaintSignOffImage();
  FadeIn();
  Locate(9, 1);
  TypewriterLine("Don't forget to pack the file " + stem + "-kvr.app and samples of your " + artwork +
                 " artwork and");
  TypewriterLine(WithinRow("to send it to " + submission + "."));
  PrintText("", true);
  TypewriterLine("Read the APP file for more details.");
  PrintText("", true);
  EndProgram();
}

}  // namespace

// Every character shows dark grey, light grey and bright white in turn in
// the same cell before the next one begins.
void TypewriterLine(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int column = CursorColumn();
    for (int colour : {8, 7, 15}) {
      SetColor(colour, 0);
      Locate(std::nullopt, column);
      PrintText(text.substr(i, 1), false);
      SpinDelay(kTypewriterSteps);
    }
  }
  PrintText("", true);
}

void ClearClosingArea() {
  const std::string blanks(kScreenColumns, ' ');
  for (int row = kClosingTop; row <= kClosingBottom; ++row) {
    Locate(row, 1, 0);
    PrintText(blanks, false);
  }
  Locate(kClosingTop, 1);
}

void WaitForEnter() {
  while (WaitForKey() != keys::kEnter) {
  }
}

void ShowArtistClosing(const ClosingFacts& facts) {
  const std::string& stem = facts.stem;
  ClearClosingArea();
  TypeLines({{" Finished! Thanks for filling in this this form!", kPause},
             {" Now, you have to create a ZIP or ARJ file and send it to KOLVAR PRODUCTIONS."},
             {"", kPause},
             {" This ZIP file should contain:", kPause},
             {FileLine(stem), kPause},
             {" 2. Samples of your artwork. You should provide solid samples in the skills"},
             {"    you're applying for - something like 5 files for each class. Note that"},
             {"    the artwork must show your skills, NOT only in doing a certain style of"},
             {"    art, but also in creating different stuff with the same quality. Please"},
             {"    consider that your aproval depends of your ability to be creative, and"},
             {"    not only of the works you've made. And although there's a limit of at"},
             {"    least 5 files for samples, there's no limit of how much files can be sent"},
             {"    in the pack. ;) Send as much files as you wish, IF you think it's useful."},
             {""},
             {"Press enter..."}});
  WaitForEnter();
  FinishClosing(facts, "newest");
}

void ShowBoardClosing(const ClosingFacts& facts) {
  const std::string& stem = facts.stem;
  ClearClosingArea();
  TypeLines({{" Finished! Thanks for filling in this this form!", kPause},
             {" Now, you have to create a ZIP or ARJ file and send it to KOLVAR PRODUCTIONS.", kPause},
             {" This ZIP file should contain:"},
             {"", kPause},
             {FileLine(stem), kPause},
             {" 2. Samples of your BBS's artwork - some menus, some welcome screens and"},
             {"    stuff. Also, send logos of your board affiliations."},
             {""},
             {"Press enter..."}});
  WaitForEnter();
  FinishClosing(facts, "board");
}
