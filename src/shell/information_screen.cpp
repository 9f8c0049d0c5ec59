/*
 * Fades to a cleared screen with the header picture, writes the fourteen lines of InformationText
 * in bright white, each centred on its own row from row 9 down to row 22, then fades back in and
 * waits for Enter; any other key is read and dropped.
 */
#include "shell/information_screen.h"

#include "platform/keys.h"
#include "screen/art_images.h"
#include "screen/palette_fader.h"
#include "screen/text_console.h"

const std::array<std::string_view, kInformationLines> InformationText = {
    "Information about KOLVAR PRODUCTIONS",
    "",
    "KOLVAR PRODUCTIONS is an ART based group from Brazil (SP).",
    "We specialize in making Ansi & Ascii Screens/Logos, VGA Art, etc.",
    "",
    "KOLVAR is not a closed group, so, we've made this apply program",
    "to the ones who wanna try to enter in KOLVAR.",
    "",
    "If you wanna be a KOlVAR member, make the application and send",
    "the results to us!",
    "",
    "",
    "The joinwright was totally coded by Talbrisk.",
    "The program artwork was also done by Talbrisk.",
};

void ShowInformation() {
  FadeOut();
  SetColor(7, 0);
  ClearScreen();
  PaintHeaderImage();
  // Line i goes on row 9 + i, so the array's size and kInformationLines must stay equal.
  for (int i = 0; i < kInformationLines; ++i) {
    const std::string_view text = InformationText[i];
    SetColor(15, 0);
    // Rounded down, so an even-length line sits one column left of centre.
    Locate(9 + i, (80 - static_cast<int>(text.size())) / 2);
    PrintText(text, true);
  }
  FadeIn();
  while (WaitForKey() != keys::kEnter) {
  }
}
