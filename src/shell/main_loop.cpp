#include "shell/main_loop.h"

#include "form/form_navigation.h"
#include "form/form_screen.h"
#include "output/art_class_picker.h"
#include "screen/art_images.h"
#include "screen/palette_fader.h"
#include "screen/text_console.h"
#include "shell/information_screen.h"
#include "shell/main_menu.h"

void ShowMainScreen() {
  FadeOut();
  SetColor(15, 0);
  ClearScreen();
  PaintMainImage();
  Locate(std::nullopt, std::nullopt, 0);
  FadeIn();
}

void ShowExitScreen() {
  SetColor(7, 0);
  FadeOut();
  ClearScreen();
  PaintSignOffImage();
  FadeIn();
  Locate(9, 1);
  EndProgram();
}

void RunMainLoop() {
  ShowMainScreen();
  bool done = false;
  while (!done) {
    const MenuChoice choice = RunMainMenu();
    switch (choice) {
      case MenuChoice::kArtist: {
        ArtClassFlags flags{};
        PickArtClasses(flags);
        if (flags.ansi != 0 || flags.ascii != 0 || flags.rip != 0 || flags.vga != 0) {
          SetColor(7, 0);
          FadeOut();
          ClearScreen();
          PaintFormFrame();
          RunArtistForm(flags);
        }
        break;
      }
      case MenuChoice::kBoard:
        // The menu painter left 8 on 0 in force, so the screen clears to black.
        FadeOut();
        ClearScreen();
        PaintFormFrame();
        RunBoardForm();
        break;
      case MenuChoice::kInformation:
        ShowInformation();
        ShowMainScreen();
        break;
      case MenuChoice::kEscape:
      case MenuChoice::kQuit:
        done = true;
        break;
      default:
        break;
    }
  }
  ShowExitScreen();
}
