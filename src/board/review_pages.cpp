/*
 * Renders the review board's HTML pages as strings. Every outside value passes through Text, which
 * makes it valid UTF-8 and then escapes it, before it enters markup. Head gives each page its
 * document head and stylesheet; TopBar gives signed-in pages the reviewer's name and a logout form
 * carrying the session's CSRF token. The list page is built from head, row and foot pieces that
 * ListPage simply joins. The application page links every file by its sample index.
 */
#include "board/review_pages.h"

#include <array>

#include "board/web_text.h"

namespace {

// These are the list's filter links, in this order; KnownReviewState accepts exactly these words,
// case-sensitive.
constexpr std::array<std::string_view, 4> kStates = {"new", "seen", "accepted", "declined"};

// The UTF-8 repair comes first, so escaping works on well-formed text.
std::string Text(std::string_view value) { return EscapeHtml(ValidUtf8(value)); }

std::string Head(std::string_view title, bool withScripts) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      // Same-origin, not none: a form sent under no-referrer says "Origin: null".
      "<meta name=\"referrer\" content=\"same-origin\">"
      "<link rel=\"stylesheet\" href=\"/review/board.css\">";
  // Only ApplicationPage asks for the script; every other page loads none.
  if (withScripts) {
    html += "<script type=\"module\" src=\"/review/board.js\"></script>";
  }
  return html + "<title>" + Text(title) + " - KOLVAR PRODUCTIONS review board</title></head>\n<body>\n";
}

std::string TopBar(const ReviewPageFrame& frame) {
  // Logging out is a POST that carries the CSRF token, not a link.
  return "<header><a href=\"/review/\">Applications</a><span class=\"who\">" + Text(frame.reviewer) +
         "</span><form method=\"post\" action=\"/review/logout\"><input type=\"hidden\" name=\"csrf\" value=\"" +
         Text(frame.csrfToken) + "\"><button>Log out</button></form></header>\n";
}

std::string SizeText(long long bytes) {
  // Sizes are rounded to the nearest unit: 1536 bytes gives (1536 + 512) / 1024 = 2 KB, 1023 stays
  // "1023 bytes", and 1572864 gives 2 MB. A size just below 1 MB can show as 1024 KB.
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  if (bytes < 1024 * 1024) return std::to_string((bytes + 512) / 1024) + " KB";
  return std::to_string((bytes + 512 * 1024) / (1024 * 1024)) + " MB";
}

// The reference is percent-encoded so every character of it stays inside the path.
std::string ApplicationPath(std::string_view reference) { return "/review/a/" + PercentEncoded(reference); }

}  // namespace

bool KnownReviewState(std::string_view state) {
  for (const std::string_view known : kStates) {
    if (state == known) return true;
  }
  return false;
}

std::string LoginPage(std::string_view loginToken, std::string_view name, std::string_view message) {
  std::string html = Head("Log in", false);
  html += "<main class=\"login\"><h1>Review board</h1>\n";
  if (!message.empty()) html += "<p class=\"message\" role=\"alert\">" + Text(message) + "</p>\n";
  // The login form carries its own token from before any session. A failed try echoes the name
  // back escaped, never the password.
  html += "<form method=\"post\" action=\"/review/login\">"
          "<input type=\"hidden\" name=\"csrf\" value=\"" + Text(loginToken) + "\">"
          "<label>Name <input name=\"name\" autocomplete=\"username\" required maxlength=\"32\" value=\"" + Text(name) +
          "\"></label>"
          "<label>Password <input name=\"password\" type=\"password\" autocomplete=\"current-password\" required "
          "maxlength=\"1024\"></label>"
          "<button>Log in</button></form></main>\n</body></html>\n";
  return html;
}

std::string ListPageHead(const ReviewPageFrame& frame, std::string_view filter, size_t count) {
  std::string html = Head("Applications", false) + TopBar(frame);
  html += "<main><h1>Applications</h1>\n<nav class=\"filter\">Show:";
  // The active filter shows in bold instead of as a link; the state words are fixed, so their
  // links need no encoding.
  html += filter.empty() ? " <strong>all</strong>" : " <a href=\"/review/\">all</a>";
  for (const std::string_view state : kStates) {
    html += state == filter ? " <strong>" + std::string(state) + "</strong>"
                            : " <a href=\"/review/?state=" + std::string(state) + "\">" + std::string(state) + "</a>";
  }
  // Only a count of 1 is singular, so an empty list reads "0 applications".
  html += "</nav>\n<p class=\"count\">" + std::to_string(count) + (count == 1 ? " application" : " applications") + "</p>\n";
  html += "<table class=\"list\"><thead><tr><th>Arrived (UTC)</th><th>Kind</th><th>Handle</th><th>Abbr.</th>"
          "<th>Real name</th><th>E-mail</th><th>Samples</th><th>State</th></tr></thead><tbody>\n";
  return html;
}

std::string ListPageRow(const ReviewListRow& row) {
  const std::string link = ApplicationPath(row.reference);
  // The state word doubles as the row's class, and both the time and the handle link to the
  // application.
  return "<tr class=\"" + Text(row.state) + "\"><td><a href=\"" + link + "\">" + Text(row.time) + "</a></td><td>" +
         Text(row.kind) + "</td><td><a href=\"" + link + "\">" + Text(row.handle) + "</a></td><td>" +
         Text(row.abbreviation) + "</td><td>" + Text(row.realName) + "</td><td>" + Text(row.email) + "</td><td>" +
         std::to_string(row.samples) + "</td><td class=\"state\">" + Text(row.state) + "</td></tr>\n";
}

std::string ListPageFoot() { return "</tbody></table></main>\n</body></html>\n"; }

// Joins the same pieces a streamed list sends, so both give identical markup.
std::string ListPage(const ReviewPageFrame& frame, const std::vector<ReviewListRow>& rows, std::string_view filter) {
  std::string html = ListPageHead(frame, filter, rows.size());
  for (const ReviewListRow& row : rows) html += ListPageRow(row);
  return html + ListPageFoot();
}

std::string ApplicationPage(const ReviewPageFrame& frame, const ReviewApplicationView& view, std::string_view message) {
  const ReviewListRow& row = view.row;
  const std::string path = ApplicationPath(row.reference);
  // The title falls back to the reference when the handle is empty, and only this page asks for
  // the script.
  std::string html = Head(row.handle.empty() ? row.reference : row.handle, true) + TopBar(frame);
  html += "<main><h1>" + Text(row.handle) + " <small>" + Text(row.abbreviation) + "</small></h1>\n";
  if (!message.empty()) html += "<p class=\"message\" role=\"alert\">" + Text(message) + "</p>\n";
  html += "<dl class=\"facts\"><dt>Reference</dt><dd>" + Text(row.reference) + "</dd><dt>Arrived (UTC)</dt><dd>" +
          Text(row.time) + "</dd><dt>Kind</dt><dd>" + Text(row.kind) + "</dd><dt>Real name</dt><dd>" +
          Text(row.realName) + "</dd><dt>E-mail</dt><dd>" + Text(row.email) + "</dd><dt>State</dt><dd class=\"state\">" +
          Text(row.state) + "</dd></dl>\n";

  html += "<section class=\"decision\"><h2>Decision</h2>\n";
  const ReviewDecisionView& decision = view.decision;
  if (decision.decision.empty()) {
    html += "<p>No decision yet.</p>\n";
  } else {
    html += "<p class=\"decided " + Text(decision.decision) + "\"><strong>" + Text(decision.decision) +
            "</strong> by <span class=\"who\">" + Text(decision.who) + "</span> at <time>" + Text(decision.when) +
            "</time></p>\n";
    if (!decision.note.empty()) html += "<blockquote class=\"note\">" + Text(decision.note) + "</blockquote>\n";
  }
  // The note box starts with the last decision's note; each button sends its own decision value
  // with the same note and token.
  html += "<form method=\"post\" action=\"" + path + "/decision\"><input type=\"hidden\" name=\"csrf\" value=\"" +
          Text(frame.csrfToken) + "\"><label>Note <textarea name=\"note\" maxlength=\"2000\" rows=\"3\">" +
          Text(decision.note) + "</textarea></label><button name=\"decision\" value=\"accepted\">Accept</button>"
          "<button name=\"decision\" value=\"declined\">Decline</button></form></section>\n";

  html += "<section class=\"answers\"><h2>Answers <a class=\"download\" href=\"" + path + "/file\" download>" +
          Text(view.fileName) + "</a></h2>\n<pre>" + Text(view.answers) + "</pre></section>\n";

  html += "<section class=\"samples\"><h2>Samples</h2>\n";
  if (view.samples.empty()) html += "<p>None.</p>\n";
  for (size_t i = 0; i < view.samples.size(); ++i) {
    const ReviewSampleRow& sample = view.samples[i];
    // Files are addressed by their position in view.samples, never by name; this is the index
    // ReviewSampleFile resolves.
    const std::string url = path + "/sample/" + std::to_string(i);
    html += "<figure class=\"sample\"><figcaption><a href=\"" + url + "\" download>" + Text(sample.name) + "</a> (" +
            SizeText(sample.size) + ")</figcaption>";
    // Art gets an empty box whose data-src names its grid address, images are shown inline, and
    // anything else has only its download link.
    if (sample.view == SampleView::kArt) {
      html += "<div class=\"art\" data-src=\"" + url + "/grid\"></div>";
    } else if (sample.view == SampleView::kImage) {
      html += "<img src=\"" + url + "\" alt=\"" + Text(sample.name) + "\">";
    }
    html += "</figure>\n";
  }
  html += "</section></main>\n</body></html>\n";
  return html;
}

std::string MessagePage(std::string_view title, std::string_view text) {
  // The title is used both in the head and as the page heading.
  return Head(title, false) + "<main><h1>" + Text(title) + "</h1><p>" + Text(text) +
         "</p><p><a href=\"/review/\">The review board</a></p></main>\n</body></html>\n";
}
