/*
 * Answers every request under /review. AnswerReviewRequest splits the target and checks the
 * method, then serves the stylesheet and login pages before asking for a session. Every other path
 * needs a session cookie that ReviewMemory knows and whose name is still in the accounts file.
 * Every POST past login must also pass the origin check and carry the session's csrf token in a
 * form body. Reply puts the same no-store and security headers on each reply, and Page, Message
 * and SeeOther build on it. ReviewBoardRoute copies the HTTP head and body into a ReviewRequest,
 * answers it at the current time, and moves the headers into the server's reply.
 */
#include "board/review_board.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>

#include "board/review_inbox.h"
#include "output/inbox_index.h"
#include "board/review_pages.h"
#include "board/reviewer_accounts.h"
#include "board/sample_reply.h"
#include "board/web_text.h"
#include "web/ansi_art.h"
#include "web/page_assets.h"

namespace {

// The session cookie carries the id ReviewMemory looks sessions up by; the login cookie carries
// the token the login form must echo back.
constexpr std::string_view kSessionCookie = "kvr_review";
constexpr std::string_view kLoginCookie = "kvr_review_login";
constexpr std::string_view kLoginPath = "/review/login";
constexpr std::string_view kLogoutPath = "/review/logout";
// Stripped off before Application sees the reference and what follows it.
constexpr std::string_view kApplicationPrefix = "/review/a/";

// The board's pages: their own files, nothing inline, forms to the board.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// One write call straight to standard error; the (void)! discards its result, so a failed write
// goes unnoticed.
void LogLine(const std::string& line) {
  const std::string text = "kvr-app: review: " + line + "\n";
  (void)!write(STDERR_FILENO, text.data(), text.size());
}

// Every reply starts with these headers. SampleReply later replaces the policy value, and the
// route drops three of them because the server adds those itself.
ReviewReply Reply(int status, std::string_view contentType, std::string body) {
  ReviewReply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", std::string(contentType)},
                   {"Cache-Control", "no-store"},
                   {"X-Content-Type-Options", "nosniff"},
                   {"X-Frame-Options", "DENY"},
                   {"Referrer-Policy", "no-referrer"},
                   {"Cross-Origin-Resource-Policy", "same-origin"},
                   {"Content-Security-Policy", std::string(kPagePolicy)}};
  reply.body = std::move(body);
  return reply;
}

ReviewReply Page(int status, std::string html) { return Reply(status, "text/html; charset=utf-8", std::move(html)); }

ReviewReply Message(int status, std::string_view title, std::string_view text) {
  return Page(status, MessagePage(title, text));
}

// A 303 makes the browser follow with a GET, so reloading after a form post does not send the form
// again.
ReviewReply SeeOther(std::string_view location) {
  ReviewReply reply = Reply(303, "text/plain; charset=utf-8", "See " + std::string(location) + "\n");
  reply.headers.emplace_back("Location", std::string(location));
  return reply;
}

// The cookie is scoped to /review/ and hidden from scripts. clear adds Max-Age=0 so the browser
// drops it at once; the callers pass an empty value with it.
std::string Cookie(const ReviewBoardSetting& setting, std::string_view name, std::string_view value, bool clear) {
  std::string cookie = std::string(name) + "=" + std::string(value) + "; Path=/review/; HttpOnly; SameSite=Strict";
  if (setting.secureCookies) cookie += "; Secure";
  if (clear) cookie += "; Max-Age=0";
  return cookie;
}

struct Target {
  std::string path;
  std::string query;
};

// Only the path is percent-decoded, and a failed decode refuses the whole request with 400. The
// query stays raw for FormFields: /review/?state=new gives path /review/ and query state=new.
std::optional<Target> SplitTarget(std::string_view target) {
  const size_t question = target.find('?');
  Target split;
  auto path = PercentDecoded(target.substr(0, question), false);
  if (!path) return std::nullopt;
  split.path = *path;
  if (question != std::string_view::npos) split.query = target.substr(question + 1);
  return split;
}

// A change comes from the board's own pages: no Origin (an older browser)
// or the Host the request was sent to.
bool FromOwnPage(const ReviewRequest& request) {
  // A post without an Origin still has to pass the csrf token comparison that each caller makes.
  if (request.origin.empty()) return true;
  // Both schemes are accepted because Host carries no scheme; the rest must match exactly, port
  // included.
  return request.origin == "http://" + request.host || request.origin == "https://" + request.host;
}

std::optional<std::map<std::string, std::string, std::less<>>> PostedForm(const ReviewRequest& request) {
  // Parameters after ';' such as charset are dropped before comparing; any other type, or a body
  // over kMaxReviewBody, gives nullopt.
  const std::string type = request.contentType.substr(0, request.contentType.find(';'));
  if (type != "application/x-www-form-urlencoded" || request.body.size() > kMaxReviewBody) return std::nullopt;
  return FormFields(request.body);
}

std::string Field(const std::map<std::string, std::string, std::less<>>& fields, std::string_view name) {
  const auto found = fields.find(name);
  // A missing field reads as empty, so an absent csrf or decision fails the checks that follow.
  return found == fields.end() ? std::string() : found->second;
}

// The file is read afresh on each call, so removing an account ends its sessions at their next
// request.
std::optional<std::vector<ReviewerAccount>> Accounts(const ReviewBoardSetting& setting) {
  std::string error;
  auto accounts = ReadReviewerAccounts(setting.accountsFile, error);
  if (!accounts) LogLine(error);
  return accounts;
}

// The reviewer the request's cookie belongs to, while the account lasts.
std::optional<ReviewerSession> SessionOf(const ReviewBoardSetting& setting, const ReviewRequest& request, std::time_t now) {
  const std::string id = CookieValue(request.cookie, kSessionCookie);
  // No cookie means no session, without touching memory.
  if (id.empty()) return std::nullopt;
  std::optional<ReviewerSession> session = FindReviewerSession(*setting.memory, id, now);
  if (!session) return std::nullopt;
  const auto accounts = Accounts(setting);
  const bool known = accounts && std::any_of(accounts->begin(), accounts->end(),
                                              [&](const ReviewerAccount& account) { return account.name == session->name; });
  // An unreadable accounts file also counts as unknown: the session is ended in memory so the
  // cookie stops working.
  if (!known) {
    EndReviewerSession(*setting.memory, id);
    return std::nullopt;
  }
  return session;
}

// The login page, with the token its form must send back, kept in a cookie
// of its own until the login.
ReviewReply LoginForm(const ReviewBoardSetting& setting, const ReviewRequest& request, int status, std::string_view name,
                      std::string_view message) {
  std::string token = CookieValue(request.cookie, kLoginCookie);
  // A cookie token is reused only when it is 64 lowercase hex characters. Anything else gets a new
  // token and a Set-Cookie, so a reload keeps the token the form already carries.
  const bool fresh = token.size() != 64 || token.find_first_not_of("0123456789abcdef") != std::string::npos;
  if (fresh) token = RandomToken();
  ReviewReply reply = Page(status, LoginPage(token, name, message));
  if (fresh) reply.headers.emplace_back("Set-Cookie", Cookie(setting, kLoginCookie, token, false));
  return reply;
}

ReviewReply Login(const ReviewBoardSetting& setting, const ReviewRequest& request, std::time_t now) {
  const auto fields = PostedForm(request);
  if (!fields || !FromOwnPage(request)) return Message(400, "Bad request", "The form could not be read.");
  // The token is checked against the login cookie, since there is no session yet.
  if (!SameToken(Field(*fields, "csrf"), CookieValue(request.cookie, kLoginCookie))) {
    return LoginForm(setting, request, 403, "", "The form had expired; please log in again.");
  }
  std::string name = Field(*fields, "name");
  const std::string password = Field(*fields, "password");
  // The name is cut before rate limiting, so an overlong name is counted as its first
  // kMaxReviewerName bytes.
  if (name.size() > kMaxReviewerName) name.resize(kMaxReviewerName);
  if (const std::time_t wait = LoginWait(*setting.memory, request.from, name, now); wait > 0) {
    // A try while held counts too: an address that keeps trying names stays held.
    CountFailedLogin(*setting.memory, request.from, name, now);
    // Rounds up to whole minutes: 61 seconds shows 2 minutes and 60 shows 1, while Retry-After
    // gets the exact seconds.
    const std::time_t minutes = (wait + 59) / 60;
    ReviewReply reply = LoginForm(setting, request, 429, name,
                                  "Too many failed logins; try again in " + std::to_string(minutes) +
                                      (minutes == 1 ? " minute." : " minutes."));
    reply.headers.emplace_back("Retry-After", std::to_string(wait));
    return reply;
  }
  const auto accounts = Accounts(setting);
  if (!accounts) return Message(500, "Server fault", "The reviewers' accounts cannot be read; the log says why.");
  // A bad name, an overlong password and a wrong password count alike. The log shows the name only
  // when it is valid, and ? otherwise.
  if (!ValidReviewerName(name) || password.size() > kMaxPassword || !ReviewerPasswordMatches(*accounts, name, password)) {
    CountFailedLogin(*setting.memory, request.from, name, now);
    LogLine("failed login name=" + (ValidReviewerName(name) ? name : std::string("?")) + " from=" + request.from);
    return LoginForm(setting, request, 401, name, "Wrong name or password.");
  }
  // Success clears the name's failures. The reply sets the session cookie and clears the login
  // token, so the next login form makes a fresh one.
  ForgiveFailedLogins(*setting.memory, name, now);
  const NewReviewerSession made = StartReviewerSession(*setting.memory, name, now);
  ReviewReply reply = SeeOther(kReviewPrefix);
  reply.headers.emplace_back("Set-Cookie", Cookie(setting, kSessionCookie, made.id, false));
  reply.headers.emplace_back("Set-Cookie", Cookie(setting, kLoginCookie, "", true));
  return reply;
}

ReviewReply List(const ReviewBoardSetting& setting, const ReviewerSession& session, std::string_view query) {
  const auto fields = FormFields(query);
  const std::string filter = fields ? Field(*fields, "state") : std::string();
  // An unparseable query, or a state that KnownReviewState rejects, gives 400; an empty state
  // lists every row.
  if (!fields || (!filter.empty() && !KnownReviewState(filter))) {
    return Message(400, "Bad request", "There is no such state.");
  }
  std::string error;
  std::vector<ReviewListRow> rows = ReviewListRows(setting.inbox, error);
  if (!error.empty()) {
    LogLine(error);
    return Message(500, "Server fault", "The inbox cannot be read; the log says why.");
  }
  // Each row's state is compared exactly, after all rows are read.
  if (!filter.empty()) std::erase_if(rows, [&](const ReviewListRow& row) { return row.state != filter; });
  return Page(200, ListPage({session.name, session.csrfToken}, rows, filter));
}

ReviewReply SampleReply(const ReviewFile& file, bool asImage) {
  const std::string_view type = ProvenContentType(file.bytes);
  // The type comes from the bytes, not the name. Only an image request with a recognised type is
  // served inline under that type; everything else goes out as octet-stream.
  const bool inlineView = asImage && type != "application/octet-stream";
  ReviewReply reply = Reply(200, inlineView ? type : "application/octet-stream", file.bytes);
  for (auto& [name, value] : reply.headers) {
    if (name == "Content-Security-Policy") value = kSampleContentSecurityPolicy;
  }
  reply.headers.emplace_back("Content-Disposition", ContentDisposition(inlineView, file.name));
  return reply;
}

// /review/a/<reference>[/file | /sample/<n> | /decision]
ReviewReply Application(const ReviewBoardSetting& setting, const ReviewRequest& request, const ReviewerSession& session,
                        std::string_view rest, std::time_t now) {
  // For example, <ref>/sample/2/grid gives the reference <ref> and what sample/2/grid.
  const size_t slash = rest.find('/');
  const std::string_view reference = rest.substr(0, slash);
  const std::string_view what = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  const bool post = request.method == "POST";
  if (!IsApplicationReference(reference)) return Message(404, "Not found", "There is no such application.");
  if (what.empty() && !post) {
    std::optional<ReviewApplicationView> view = ReviewApplication(setting.inbox, reference);
    if (!view) return Message(404, "Not found", "There is no such application.");
    // Only a GET marks a new application seen, so HEAD leaves the state alone. The view is changed
    // locally so the page shows seen without a second read.
    if (view->row.state == "new" && request.method == "GET") {
      MarkApplicationSeen(setting.inbox, reference, session.name, now);
      view->row.state = "seen";
    }
    return Page(200, ApplicationPage({session.name, session.csrfToken}, *view, ""));
  }
  if (what == "file" && !post) {
    const auto file = ReviewApplicationFile(setting.inbox, reference);
    if (!file) return Message(404, "Not found", "There is no such application.");
    return SampleReply(*file, false);
  }
  if (what.starts_with("sample/") && !post) {
    // sample/<n>: the file; sample/<n>/grid: an art sample played into its grid of cells.
    std::string_view number = what.substr(7);
    const bool grid = number.ends_with("/grid");
    if (grid) number.remove_suffix(5);
    size_t index = 0;
    // from_chars must consume the whole text, so 3x, a sign, an empty number or an overflowing
    // value all give 404. For example, sample/3/grid gives index 3 with grid set.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
    if (number.empty() || error != std::errc() || end != number.data() + number.size()) {
      return Message(404, "Not found", "There is no such sample.");
    }
    const auto file = ReviewSampleFile(setting.inbox, reference, index);
    if (!file) return Message(404, "Not found", "There is no such sample.");
    const SampleView view = SampleViewOf(file->name, file->bytes);
    if (grid) {
      // Only art samples have a grid; SampleForBrowser's cells go out as raw bytes.
      if (view != SampleView::kArt) return Message(404, "Not found", "There is no such sample.");
      const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file->bytes.data()), file->bytes.size());
      const std::vector<uint8_t> cells = SampleForBrowser(bytes);
      return Reply(200, "application/octet-stream", std::string(cells.begin(), cells.end()));
    }
    return SampleReply(*file, view == SampleView::kImage);
  }
  if (what == "decision" && post) {
    const auto fields = PostedForm(request);
    if (!fields) return Message(400, "Bad request", "The form could not be read.");
    const std::string decision = Field(*fields, "decision");
    // The note's line ends as LF, its length in characters as the page counts them.
    std::string note = Field(*fields, "note");
    // Dropping every CR turns CRLF into LF, so a line end counts once toward the cap.
    std::erase(note, '\r');
    const size_t characters = static_cast<size_t>(
        std::count_if(note.begin(), note.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    if (decision != "accepted" && decision != "declined") return Message(400, "Bad request", "There is no such decision.");
    std::optional<ReviewApplicationView> view = ReviewApplication(setting.inbox, reference);
    if (!view) return Message(404, "Not found", "There is no such application.");
    // An overlong note is not cut; the page comes back with the message at 400 and nothing is
    // stored.
    if (characters > kMaxReviewNote) {
      return Page(400, ApplicationPage({session.name, session.csrfToken}, *view,
                                       "The note may be at most " + std::to_string(kMaxReviewNote) + " characters."));
    }
    // A non-empty return is taken as failure: it is logged and the page is shown again with 500.
    if (const std::string fault = StoreReviewDecision(setting.inbox, reference, decision, ValidUtf8(note), session.name, now);
        !fault.empty()) {
      LogLine(fault);
      return Page(500, ApplicationPage({session.name, session.csrfToken}, *view, "The decision could not be stored."));
    }
    return SeeOther("/review/a/" + PercentEncoded(reference));
  }
  // Any unmatched POST gets 405 and any unmatched read 404, with the same text.
  return Message(post ? 405 : 404, "Not found", "There is no such page.");
}

ReviewReply Asset(std::string_view path) {
  // Only paths listed by PageAssets are served, by exact match.
  for (const PageAsset& asset : PageAssets()) {
    if (asset.path == path) return Reply(200, asset.contentType, std::string(asset.bytes));
  }
  return Message(404, "Not found", "There is no such page.");
}

}  // namespace


ReviewReply AnswerReviewRequest(const ReviewBoardSetting& setting, const ReviewRequest& request, std::time_t now) {
  const std::optional<Target> target = SplitTarget(request.target);
  const bool read = request.method == "GET" || request.method == "HEAD";
  const bool post = request.method == "POST";
  // A null memory is refused here, before SessionOf dereferences it.
  if (!target || setting.memory == nullptr) return Message(400, "Bad request", "The address could not be read.");
  if (!read && !post) {
    ReviewReply reply = Message(405, "Not allowed", "The board answers GET, HEAD and POST.");
    reply.headers.emplace_back("Allow", "GET, HEAD, POST");
    return reply;
  }
  const std::string& path = target->path;
  if (path == "/review") return SeeOther(kReviewPrefix);
  // The stylesheet needs no session, so the login page can use it; the two scripts further down do
  // need one.
  if (path == "/review/board.css" && read) return Asset(path);
  std::optional<ReviewerSession> session = SessionOf(setting, request, now);
  if (path == kLoginPath) {
    // A logged-in reader is sent to the list, but a POST still runs Login and starts a new
    // session.
    if (session && read) return SeeOther(kReviewPrefix);
    return post ? Login(setting, request, now) : LoginForm(setting, request, 200, "", "");
  }
  if (!session) {
    return read ? SeeOther(kLoginPath) : Message(403, "Forbidden", "Log in first.");
  }
  if (post) {
    const auto fields = PostedForm(request);
    // One check for every session POST: own origin, a readable form and the session's csrf token.
    // Application parses the same body again for its decision.
    if (!FromOwnPage(request) || !fields || !SameToken(Field(*fields, "csrf"), session->csrfToken)) {
      LogLine("refused change without its token name=" + session->name + " from=" + request.from);
      return Message(403, "Forbidden", "The form had expired; go back, reload the page and try again.");
    }
  }
  if (path == kLogoutPath && post) {
    // Ends the session the cookie names in memory, and has the browser drop the cookie.
    EndReviewerSession(*setting.memory, CookieValue(request.cookie, kSessionCookie));
    ReviewReply reply = SeeOther(kLoginPath);
    reply.headers.emplace_back("Set-Cookie", Cookie(setting, kSessionCookie, "", true));
    return reply;
  }
  if (path == kReviewPrefix && read) return List(setting, *session, target->query);
  if ((path == "/review/board.js" || path == "/review/ansi.js") && read) return Asset(path);
  if (path.starts_with(kApplicationPrefix)) {
    return Application(setting, request, *session, std::string_view(path).substr(kApplicationPrefix.size()), now);
  }
  return Message(404, "Not found", "There is no such page.");
}

HttpRoute ReviewBoardRoute(const ReviewBoardSetting& setting) {
  HttpRoute route;
  route.prefix = "/review";
  route.maxBodyBytes = kMaxReviewBody;
  // The setting is copied into the handler, but memory stays a pointer, so its ReviewMemory must
  // outlive the route.
  route.handler = [setting](const HttpRequestHead& head, HttpExchange& exchange) {
    ReviewRequest request;
    request.method = head.method;
    request.target = head.target;
    request.from = head.from;
    request.host = std::string(FieldValue(head, "Host").value_or(""));
    request.origin = std::string(FieldValue(head, "Origin").value_or(""));
    request.cookie = std::string(FieldValue(head, "Cookie").value_or(""));
    request.contentType = std::string(FieldValue(head, "Content-Type").value_or(""));
    std::string chunk;
    BodyRead read;
    while ((read = exchange.readBody(chunk)) == BodyRead::kChunk) {
      // Reading stops at the first chunk that would pass kMaxReviewBody, keeping the chunks before
      // it.
      if (request.body.size() + chunk.size() > kMaxReviewBody) break;
      request.body += chunk;
    }
    // A body that timed out or whose connection closed gets no reply at all.
    if (read == BodyRead::kTimeout || read == BodyRead::kClosed) return;
    const ReviewReply answer = AnswerReviewRequest(setting, request, std::time(nullptr));
    HttpReply reply;
    reply.status = answer.status;
    // The server sends the rest of the security headers itself.
    for (const auto& [name, value] : answer.headers) {
      // Content-Type gets its own field, the three headers the server adds are dropped, and the
      // rest keep their order.
      if (name == "Content-Type") {
        reply.contentType = value;
      } else if (name != "X-Content-Type-Options" && name != "X-Frame-Options" && name != "Referrer-Policy") {
        reply.fields.push_back({name, value});
      }
    }
    // HEAD gets the status and headers without the body.
    if (head.method != "HEAD") reply.body = answer.body;
    exchange.send(reply);
  };
  return route;
}
