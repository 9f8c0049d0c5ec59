/*
 * Tests the review board by calling AnswerReviewRequest directly with hand-built requests, over a
 * temporary inbox filled by MakeFixtureInbox and an accounts file holding two reviewers. The
 * fixture logs in the way a browser does: GET the login page for its login cookie, POST the form
 * with that cookie's value as the csrf field, then read the page token from the list page for
 * later POSTs. The tests cover listing, filtering, opening and deciding on applications. They also
 * cover refusals without a login or with a bad token or origin, login throttling, session expiry,
 * and how stored samples are served.
 */
#include "board/review_board.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "board/reviewer_accounts.h"
#include "output/review_state.h"
#include "support/fixture_inbox.h"

namespace {

namespace fs = std::filesystem;

// A fixed clock passed to every request, so session idle times can be tested by moving it forward.
constexpr std::time_t kNow = 1'800'000'000;
constexpr std::string_view kArtist = "19970309T140559Z-0001";
constexpr std::string_view kBoard = "19970309T140559Z-0002";

// Returns the first header with exactly that name, or an empty string when the reply has none.
std::string Header(const ReviewReply& reply, std::string_view name) {
  for (const auto& [field, value] : reply.headers) {
    if (field == name) return value;
  }
  return std::string();
}

// The value a Set-Cookie gives the named cookie, or nothing.
std::optional<std::string> SetCookie(const ReviewReply& reply, std::string_view name) {
  for (const auto& [field, value] : reply.headers) {
    if (field == "Set-Cookie" && value.starts_with(std::string(name) + "=")) {
      // The value runs from after "name=" up to the first ';'. With no ';', find gives npos and
      // substr takes the rest of the header.
      return value.substr(name.size() + 1, value.find(';') - name.size() - 1);
    }
  }
  return std::nullopt;
}

// Reads the 64 characters after the page's csrf input, or an empty string when the page has none,
// so a test that needs the token fails on its length.
std::string TokenIn(const std::string& html) {
  const std::string mark = "name=\"csrf\" value=\"";
  const size_t at = html.find(mark);
  return at == std::string::npos ? std::string() : html.substr(at + mark.size(), 64);
}

class ReviewBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kvr-board-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in pattern in place, giving each test its own directory, which
    // TearDown removes whole.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "inbox");
    MakeFixtureInbox(dir_ / "inbox");
    setting_.inbox = (dir_ / "inbox").string();
    setting_.accountsFile = (dir_ / "reviewers").string();
    setting_.memory = MapReviewMemory();
    // Writes two accounts with hashed passwords; the assertion treats an empty string from
    // WriteReviewerAccounts as success.
    ASSERT_EQ(WriteReviewerAccounts(setting_.accountsFile, {{"ana", HashReviewerPassword("ana's long password")},
                                                           {"bo", HashReviewerPassword("bo's long password")}}),
              "");
  }
  void TearDown() override { fs::remove_all(dir_); }

  ReviewReply Get(const std::string& target, const std::string& cookie, std::time_t now = kNow) {
    // By the values the helpers pass, the request's fields are method, target, host, origin,
    // cookie, content type, client address and body; a GET leaves origin, content type and body
    // empty.
    return AnswerReviewRequest(setting_, {"GET", target, "board.example", "", cookie, "", "192.0.2.1", ""}, now);
  }
  ReviewReply Post(const std::string& target, const std::string& cookie, const std::string& body,
                   const std::string& from = "192.0.2.1", const std::string& origin = "https://board.example") {
    return AnswerReviewRequest(setting_,
                               {"POST", target, "board.example", origin, cookie,
                                "application/x-www-form-urlencoded", from, body},
                               kNow);
  }
  ReviewReply TryLogin(const std::string& name, const std::string& password, const std::string& from = "192.0.2.1") {
    const ReviewReply form = Get("/review/login", "");
    const std::string token = *SetCookie(form, "kvr_review_login");
    // The login cookie's value doubles as the form's csrf field. Name and password go into the
    // body as given, so callers pass them form-encoded, as ana%27s+long+password.
    return Post("/review/login", "kvr_review_login=" + token, "csrf=" + token + "&name=" + name + "&password=" + password,
                from);
  }
  // The session cookie and the page's token of a logged-in reviewer.
  struct Reviewer {
    std::string cookie;
    std::string token;
  };
  Reviewer LogIn(const std::string& name, const std::string& password) {
    // When the login fails the cookie is just "kvr_review=" and the token is empty, so the test's
    // own later checks fail as well as the EXPECT here.
    const ReviewReply done = TryLogin(name, password);
    EXPECT_EQ(done.status, 303);
    Reviewer reviewer{"kvr_review=" + SetCookie(done, "kvr_review").value_or(""), ""};
    reviewer.token = TokenIn(Get("/review/", reviewer.cookie).body);
    return reviewer;
  }

  fs::path dir_;
  ReviewBoardSetting setting_;
};

// One reviewer lists, filters, opens, downloads and decides; a second reviewer then sees the
// decision, with its note escaped.
TEST_F(ReviewBoardTest, AReviewerReadsTheListOpensOneAndDecidesAndAnotherSeesIt) {
  const Reviewer ana = LogIn("ana", "ana%27s+long+password");
  ASSERT_EQ(ana.token.size(), 64u);

  const ReviewReply list = Get("/review/", ana.cookie);
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(Header(list, "Content-Type"), "text/html; charset=utf-8");
  const size_t artist = list.body.find("\xC3\x91" "and\xC3\xBA");  // "Ñandú"
  const size_t board = list.body.find("Sysop Sam");
  ASSERT_NE(artist, std::string::npos);
  ASSERT_NE(board, std::string::npos);
  EXPECT_LT(artist, board);  // arrival order
  EXPECT_NE(list.body.find("artist (ANSI, VGA)"), std::string::npos);
  EXPECT_NE(list.body.find("nandu@example.org, nandu@board.example"), std::string::npos);
  EXPECT_NE(list.body.find("<td class=\"state\">accepted</td>"), std::string::npos);
  // The fixture's artist application is already accepted, so the new-state filter leaves it out
  // and keeps the board's; a state that is not known gives 400.
  EXPECT_EQ(Get("/review/?state=new", ana.cookie).body.find("\xC3\x91" "and\xC3\xBA"), std::string::npos);
  EXPECT_NE(Get("/review/?state=new", ana.cookie).body.find("Sysop Sam"), std::string::npos);
  EXPECT_EQ(Get("/review/?state=bogus", ana.cookie).status, 400);

  const ReviewReply page = Get("/review/a/" + std::string(kBoard), ana.cookie);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Your handle: Sysop Sam"), std::string::npos);
  EXPECT_NE(page.body.find("ss-kvr.app"), std::string::npos);
  // Opening an application moves it from new to seen.
  EXPECT_EQ(ReadReview((dir_ / "inbox" / kBoard).string()).state, ReviewState::kSeen);
  const ReviewReply file = Get("/review/a/" + std::string(kBoard) + "/file", ana.cookie);
  EXPECT_EQ(Header(file, "Content-Disposition"), "attachment; filename=\"ss-kvr.app\"; filename*=UTF-8''ss-kvr.app");
  EXPECT_NE(file.body.find("Sysop Sam"), std::string::npos);

  // The note is form-encoded: %3C and %3E decode to < and >. It is stored as written and escaped
  // only when shown, as the checks on bo's view confirm.
  const ReviewReply decided = Post("/review/a/" + std::string(kBoard) + "/decision", ana.cookie,
                                   "csrf=" + ana.token + "&decision=accepted&note=Runs+a+fine+%3Cboard%3E");
  EXPECT_EQ(decided.status, 303);
  const ReviewRecord record = ReadReview((dir_ / "inbox" / kBoard).string());
  EXPECT_EQ(record.state, ReviewState::kAccepted);
  EXPECT_EQ(record.history.back().by, "ana");
  EXPECT_EQ(record.history.back().note, "Runs a fine <board>");

  const Reviewer bo = LogIn("bo", "bo%27s+long+password");
  const ReviewReply seen = Get("/review/a/" + std::string(kBoard), bo.cookie);
  EXPECT_NE(seen.body.find("<strong>accepted</strong> by <span class=\"who\">ana</span>"), std::string::npos);
  EXPECT_NE(seen.body.find("Runs a fine &lt;board&gt;"), std::string::npos);
  EXPECT_EQ(seen.body.find("<board>"), std::string::npos);
}

TEST_F(ReviewBoardTest, NothingAnswersWithoutALoginButTheLoginPage) {
  const std::string ref(kArtist);
  // Each guarded target, tried with no cookie, an unknown 64-character session and a malformed
  // one, is redirected and never answered with application data.
  for (const std::string& target : std::vector<std::string>{"/review/", "/review", "/review/?state=new", "/review/a/" + ref,
                                   "/review/a/" + ref + "/file", "/review/a/" + ref + "/sample/0", "/review/board.js",
                                   "/review/ansi.js", "/review/nothing", "/review/a/19990101T000000Z-0001"}) {
    for (const std::string& cookie :
         std::vector<std::string>{"", "kvr_review=" + std::string(64, 'a'), "kvr_review=../x"}) {
      const ReviewReply reply = Get(target, cookie);
      EXPECT_EQ(reply.status, 303) << target;
      // The bare /review is sent on to /review/; every other target goes to the login page.
      EXPECT_EQ(Header(reply, "Location"), target == "/review" ? "/review/" : "/review/login") << target;
      EXPECT_EQ(reply.body.find("and\xC3\xBA"), std::string::npos) << target;
    }
  }
  for (const std::string& target : std::vector<std::string>{"/review/logout", "/review/a/" + ref + "/decision", "/review/"}) {
    // POSTs with no cookie and no token are forbidden; the artist's state is checked afterwards to
    // show that no decision landed.
    EXPECT_EQ(Post(target, "", "decision=declined").status, 403) << target;
  }
  EXPECT_EQ(ReadReview((dir_ / "inbox" / kArtist).string()).state, ReviewState::kAccepted);
  // Only the login page and the stylesheet answer without a login; board.js and ansi.js, listed
  // above, do not.
  EXPECT_EQ(Get("/review/login", "").status, 200);
  EXPECT_EQ(Get("/review/board.css", "").status, 200);
}

TEST_F(ReviewBoardTest, ChangesNeedTheirTokenAndTheirOwnOrigin) {
  const Reviewer ana = LogIn("ana", "ana%27s+long+password");
  const std::string decision = "/review/a/" + std::string(kBoard) + "/decision";
  struct Case {
    const char* what;
    std::string body;
    std::string origin;
  };
  // Each case is a decision that must be refused with 403 and must leave the board's application
  // new. substr(11) drops "kvr_review=", so the fourth case offers the session cookie's own value
  // in place of the page token.
  const Case cases[] = {
      {"no token", "decision=declined", "https://board.example"},
      {"an empty token", "csrf=&decision=declined", "https://board.example"},
      {"another token", "csrf=" + std::string(64, '0') + "&decision=declined", "https://board.example"},
      {"the session's id as token", "csrf=" + ana.cookie.substr(11) + "&decision=declined", "https://board.example"},
      {"a foreign origin", "csrf=" + ana.token + "&decision=declined", "https://evil.example"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Post(decision, ana.cookie, c.body, "192.0.2.1", c.origin).status, 403) << c.what;
  }
  EXPECT_EQ(ReadReview((dir_ / "inbox" / kBoard).string()).state, ReviewState::kNew);
  // With a valid token, a decision outside the known values, or a note of 2,001 characters, gives
  // 400 and again changes nothing.
  EXPECT_EQ(Post(decision, ana.cookie, "csrf=" + ana.token + "&decision=maybe").status, 400);
  EXPECT_EQ(Post(decision, ana.cookie, "csrf=" + ana.token + "&decision=declined&note=" + std::string(2001, 'x')).status,
            400);
  EXPECT_EQ(ReadReview((dir_ / "inbox" / kBoard).string()).state, ReviewState::kNew);

  // A login without the login page's token is refused too.
  const ReviewReply forged = Post("/review/login", "", "name=ana&password=ana%27s+long+password");
  // Without the login page's cookie and token, even the right password yields no session.
  EXPECT_NE(forged.status, 303);
  EXPECT_FALSE(SetCookie(forged, "kvr_review"));

  // Cookies are HttpOnly and SameSite=Strict always, Secure where the board is reached by https.
  const ReviewReply plain = Get("/review/login", "");
  EXPECT_TRUE(Header(plain, "Set-Cookie").ends_with("; Path=/review/; HttpOnly; SameSite=Strict"));
  // Secure is added only while secureCookies is set; the setting is reset so the rest of the test
  // uses the fixture's default.
  setting_.secureCookies = true;
  EXPECT_TRUE(Header(Get("/review/login", ""), "Set-Cookie").ends_with("; HttpOnly; SameSite=Strict; Secure"));
  setting_.secureCookies = false;

  // Logging out ends the session.
  EXPECT_EQ(Post("/review/logout", ana.cookie, "csrf=" + ana.token).status, 303);
  // After logout the old cookie is redirected like no cookie at all.
  EXPECT_EQ(Get("/review/", ana.cookie).status, 303);
}

TEST_F(ReviewBoardTest, WrongPasswordsAreLimitedAndSessionsEndWhenIdleOrRemoved) {
  int refused = 0;
  // All ten attempts come from the default address with wrong passwords, and none gets a session
  // cookie.
  for (int i = 0; i < 10; ++i) {
    const ReviewReply reply = TryLogin("ana", "wrong+password+" + std::to_string(i));
    EXPECT_FALSE(SetCookie(reply, "kvr_review"));
    if (reply.status == 429) ++refused;
  }
  EXPECT_EQ(refused, 10 - kMaxFailedLoginsPerName);
  // The right password waits too, from anywhere; another name does not.
  EXPECT_EQ(TryLogin("ana", "ana%27s+long+password", "198.51.100.9").status, 429);
  EXPECT_EQ(TryLogin("bo", "bo%27s+long+password", "198.51.100.9").status, 303);
  // The address that failed ten times waits for every name.
  EXPECT_EQ(TryLogin("bo", "bo%27s+long+password").status, 429);

  // A third address, untouched by the failures above, so bo's login succeeds.
  const ReviewReply done = TryLogin("bo", "bo%27s+long+password", "203.0.113.4");
  const std::string cookie = "kvr_review=" + SetCookie(done, "kvr_review").value_or("");
  // One second short of the idle limit the session still answers; at three times the limit it has
  // ended.
  EXPECT_EQ(Get("/review/", cookie, kNow + kReviewSessionIdleSeconds - 1).status, 200);
  EXPECT_EQ(Get("/review/", cookie, kNow + 3 * kReviewSessionIdleSeconds).status, 303);

  const ReviewReply again = TryLogin("bo", "bo%27s+long+password", "203.0.113.5");
  const std::string second = "kvr_review=" + SetCookie(again, "kvr_review").value_or("");
  EXPECT_EQ(Get("/review/", second).status, 200);
  // Emptying the accounts file ends a live session at its next request, with no logout.
  ASSERT_EQ(WriteReviewerAccounts(setting_.accountsFile, {}), "");
  EXPECT_EQ(Get("/review/", second).status, 303);
}

TEST_F(ReviewBoardTest, SamplesAreServedAsBytesUnlessProvenImagesAndTheirNamesAreEscaped) {
  const fs::path samples = dir_ / "inbox" / kBoard / "samples";
  fs::create_directories(samples);
  // The samples carry markup in a name and in their contents: a server config file, HTML, SVG with
  // a script, a .png holding HTML, a real PNG signature, and a 254-byte name.
  const std::string longName = std::string(250, 'n') + ".ans";
  const std::pair<std::string, std::string> files[] = {
      {".htaccess", "Require all granted\n"},
      {"<img src=x onerror=alert(1)>.ans", "\x1B[1;31mHi"},
      {"page.html", "<script>parent.document.title='owned'</script>"},
      {"pic.svg", "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>"},
      {"fake.png", "<html><script>alert(1)</script>"},
      {"real.png", std::string("\x89PNG\r\n\x1A\n", 8) + "rest"},
      {longName, "long"},
  };
  // Written straight into the application's samples directory before login, so the page lists them
  // all.
  for (const auto& [name, bytes] : files) std::ofstream(samples / name, std::ios::binary) << bytes;
  const Reviewer ana = LogIn("ana", "ana%27s+long+password");
  const std::string base = "/review/a/" + std::string(kBoard);

  const ReviewReply page = Get(base, ana.cookie);
  EXPECT_EQ(page.body.find("<img src=x"), std::string::npos);
  EXPECT_NE(page.body.find("&lt;img src=x onerror=alert(1)&gt;.ans"), std::string::npos);
  // The page must not carry the name's markup unescaped, and its policy must not allow inline
  // script.
  EXPECT_EQ(Header(page, "Content-Security-Policy").find("unsafe-inline"), std::string::npos);
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);  // only the board's own files, by src

  // Samples in name order: .htaccess, <img...>.ans, fake.png, nnn...ans, page.html, pic.svg, real.png.
  struct Served {
    int index;
    std::string type;
    std::string disposition;
  };
  // Only real.png, whose bytes begin with the PNG signature, is served as an image and inline;
  // fake.png is judged by its content, not its extension. In the served filename, characters such
  // as <, space, =, parentheses and > become '_'.
  const Served served[] = {
      {0, "application/octet-stream", "attachment; filename=\".htaccess\""},
      {1, "application/octet-stream", "attachment; filename=\"_img_src_x_onerror_alert_1__.ans\""},
      {2, "application/octet-stream", "attachment; filename=\"fake.png\""},
      {3, "application/octet-stream", "attachment; filename=\"" + longName + "\""},
      {4, "application/octet-stream", "attachment; filename=\"page.html\""},
      {5, "application/octet-stream", "attachment; filename=\"pic.svg\""},
      {6, "image/png", "inline; filename=\"real.png\""},
  };
  for (const Served& s : served) {
    const ReviewReply reply = Get(base + "/sample/" + std::to_string(s.index), ana.cookie);
    EXPECT_EQ(reply.status, 200) << s.index;
    EXPECT_EQ(Header(reply, "Content-Type"), s.type) << s.index;
    EXPECT_TRUE(Header(reply, "Content-Disposition").starts_with(s.disposition)) << Header(reply, "Content-Disposition");
    // Every sample reply's policy starts with sandbox, whatever its type.
    EXPECT_TRUE(Header(reply, "Content-Security-Policy").starts_with("sandbox;")) << s.index;
  }
  // The bad targets are out-of-range and negative indexes, encoded traversal, NUL bytes, an
  // overlong index, a name in place of an index, a wrong path segment and a bad percent escape.
  for (const std::string& target : std::vector<std::string>{
           base + "/sample/7", base + "/sample/-1", base + "/sample/..%2F..%2Fx", base + "/sample/%00",
        base + "/sample/0%00", base + "/sample/" + std::string(300, 'x'), "/review/a/..%2F..%2Fetc/file",
        "/review/a/" + std::string(kBoard) + "%00/file", "/review/a/../a/" + std::string(kBoard) + "/file",
        base + "/sample/.htaccess", base + "/samples/.htaccess", base + "/sample/0/..", base + "/sample/%zz"}) {
    const ReviewReply reply = Get(target, ana.cookie);
    // Either 404 or 400 is accepted, but no reply may carry the .htaccess contents.
    EXPECT_TRUE(reply.status == 404 || reply.status == 400) << target << " " << reply.status;
    EXPECT_EQ(reply.body.find("Require all"), std::string::npos) << target;
  }
}

}  // namespace
