/*
 * Builds an inbox of application folders on disk for tests. Each real folder gets an application
 * file made from a filled-in form. The first folder also gets sample files and two review steps,
 * written through the review-state code. WriteFile and Folder set the modes the header promises,
 * and every time comes from one fixed stamp, so the output does not depend on the clock. Beside
 * the real folders it adds a file that is no application form, a dot-prefixed folder still being
 * built, a plain folder and a stray file, none of which is an application.
 */
#include "support/fixture_inbox.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "output/application_text.h"
#include "output/review_state.h"
#include "platform/cp437.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

void WriteFile(const fs::path& path, const std::string& bytes) {
  // Binary mode keeps the CR LF of the broken form as given; the mode is narrowed to 0600 only
  // after writing, whatever the umask gave.
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), 0600);
}

fs::path Folder(const fs::path& dir, const char* name) {
  // create_directories does nothing if the folder exists, and the chmod then forces 0700.
  fs::create_directories(dir / name);
  chmod((dir / name).c_str(), 0700);
  return dir / name;
}

// The UTF-8 literal is converted to code page 437 before it is stored, so accented names are held
// as single bytes; page and row index model.answer directly.
void Answer(FormModel& model, int page, int row, const char* utf8) { model.answer[page][row] = Utf8ToCp437(utf8); }

// Review times are whole hours after this stamp, so the two steps sort in a fixed order.
const system_clock::time_point kStamp = sys_days{year{1997} / 3 / 9} + hours{14} + minutes{5} + seconds{59};

}  // namespace

FormModel FixtureArtistForm() {
  FormModel model = BuildArtistForm(ArtClassFlags{1, 0, 0, 1});
  Answer(model, 1, 1, "Ñandú");
  Answer(model, 1, 2, "NA");
  Answer(model, 1, 3, "Núñez Ramírez");
  Answer(model, 1, 12, "nandu@example.org");
  Answer(model, 1, 13, "nandu@board.example");
  return model;
}

FormModel FixtureBoardForm() {
  FormModel model = BuildBoardForm();
  Answer(model, 1, 1, "Sysop Sam");
  Answer(model, 1, 2, "ss");
  Answer(model, 1, 3, "Sam Sample");
  Answer(model, 1, 12, "sam@bbs.example");
  return model;
}

void MakeFixtureInbox(const fs::path& dir) {
  const fs::path artist = Folder(dir, "19970309T140559Z-0001");
  WriteFile(artist / "na-kvr.app", ApplicationFileText(FixtureArtistForm(), "na", GroupDetails{}, kStamp));
  fs::create_directories(artist / "samples" / "vga");
  WriteFile(artist / "samples" / "logo.ans", "logo");
  WriteFile(artist / "samples" / "pic.ans", "pic");
  WriteFile(artist / "samples" / "vga" / "scene.png", "png");
  // A relative link back to pic.ans inside the subfolder, which the header says counts as no
  // sample, leaving three.
  fs::create_symlink("../pic.ans", artist / "samples" / "vga" / "link.ans");
  // Seen, then accepted an hour later; the note carries a newline and quotes.
  WriteReviewStep(artist.string(), ReviewStep{ReviewState::kSeen, "talbrisk", kStamp + hours{1}, ""});
  WriteReviewStep(artist.string(),
                  ReviewStep{ReviewState::kAccepted, "talbrisk", kStamp + hours{2}, "Strong logos.\n\"Welcome\"!"});

  const fs::path board = Folder(dir, "19970309T140559Z-0002");
  WriteFile(board / "ss-kvr.app", ApplicationFileText(FixtureBoardForm(), "ss", GroupDetails{}, kStamp));

  const fs::path broken = Folder(dir, "19970310T000000Z-0001");
  WriteFile(broken / "zz-kvr.app", "This is not\r\nan application form.\r\n");

  // A dot-prefixed temporary folder with a partial file, standing for an application still being
  // written.
  WriteFile(Folder(dir, ".tmp-19970311T000000Z-0000-123") / "xx-kvr.app", "half");
  Folder(dir, "notes");
  WriteFile(dir / "README", "not an application");
}
