#include "shell/main_loop.h"

#include <optional>
#include <string>
#include <utility>

#include "form/form_navigation.h"
#include "form/form_screen.h"
#include "output/application_file.h"
#include "output/application_hook.h"
#include "output/application_reference.h"
#include "screen/art_images.h"
#include "screen/failure_table.h"
#include "screen/palette_fader.h"
#include "screen/text_console.h"
#include "shell/art_class_picker.h"
#include "shell/closing_screens.h"
#include "shell/information_screen.h"
#include "shell/main_menu.h"

namespace {

using ClosingScreens = void (*)(const ClosingFacts& facts);

// After a form: the main screen again where the applicant left it with Esc;
// else the file is stored, handed to the front and recorded, and the
// closing screens end the program. A write that fails is recorded with its
// reason, the front may still hand the applicant the copy, and the failure
// report ends the program.
void FinishForm(Session& session, const std::optional<FormModel>& model, ClosingScreens closing,
                const WriterCalls& calls) {
  if (!model) {
    ShowMainScreen();
    return;
  }
  WriteOutcome outcome = WriteApplicationFile(*model, session.group, session.inbox, calls);
  if (const WriteFailure* failure = std::get_if<WriteFailure>(&outcome)) {
    session.failure = FailureReason(failure->code);
    if (!failure->unstored.bytes.empty()) ActivePlatform().DeliverUnstored(failure->unstored);
    FailProgram(failure->code, failure->where);
  }
  session.stored = std::get<StoredApplication>(std::move(outcome));
  // The host hears of it at once; the command runs on its own.
  if (!session.onApplication.empty() && !session.stored->inboxPath.empty()) {
    RunApplicationHook(session.onApplication, session.stored->inboxPath, session.stored->bytes, session.log.fd);
  }
  ActivePlatform().Deliver(*session.stored);
  const std::string reference = ApplicationReference(session.stored->inboxPath);
  const bool uploads = !reference.empty() && !session.group.publicUrl.empty() && session.sampleCode;
  closing({FileStem(*model), session.group, reference, uploads ? session.sampleCode(reference) : std::string()});
}

}  // namespace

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

void RunMainLoop(Session& session, const WriterCalls& calls) {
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
          FinishForm(session, RunArtistForm(flags), ShowArtistClosing, calls);
        }
        break;
      }
      case MenuChoice::kBoard:
        // The menu painter left 8 on 0 in force, so the screen clears to black.
        FadeOut();
        ClearScreen();
        PaintFormFrame();
        FinishForm(session, RunBoardForm(), ShowBoardClosing, calls);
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
