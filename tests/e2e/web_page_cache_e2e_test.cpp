// The page's files as the server sends them: gzip where the browser takes
// it, a strong ETag for each form, and 304 to a browser that holds it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "e2e/board_application.h"
#include "e2e/web_caller.h"
#include "e2e/web_server_process.h"
#include "web/page_assets.h"

namespace {

// The bytes a gzip file holds; empty when it is not one, whole.
std::string Gunzip(const std::string& gzip) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
  std::string out(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole ? out : std::string();
}

TEST(WebPageCache, EachFileComesGzippedWhereAcceptedWithAnEtagAndIs304WhenHeld) {
  ScratchDirectory dir;
  WebServerProcess server({}, dir.path.string());
  ASSERT_NE(server.Port(), 0) << server.Log();
  const int port = server.Port();
  for (const PageAsset& asset : PageAssets()) {
    if (asset.path == kBusyPagePath) continue;
    if (asset.path.starts_with("/review/")) continue;  // behind the board's login; its own tests fetch them
    const std::string path(asset.path);
    SCOPED_TRACE(path);
    const HttpAnswer gzipped = HttpGetWith(port, path, {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_EQ(gzipped.status, 200);
    EXPECT_EQ(gzipped.contentEncoding, "gzip");
    EXPECT_EQ(gzipped.vary, "Accept-Encoding");
    EXPECT_EQ(gzipped.cacheControl, "no-cache");  // kept, but asked again each visit
    EXPECT_EQ(Gunzip(gzipped.body), asset.bytes);
    EXPECT_LT(gzipped.body.size(), asset.bytes.size());

    // Not accepted (or refused by weight): the bytes as they are, with an
    // ETag of their own.
    for (const std::string refusal : {"", "identity", "gzip;q=0, deflate", "br"}) {
      const HttpHeaders headers = refusal.empty() ? HttpHeaders{} : HttpHeaders{{"Accept-Encoding", refusal}};
      const HttpAnswer plain = HttpGetWith(port, path, headers);
      EXPECT_EQ(plain.status, 200) << refusal;
      EXPECT_EQ(plain.contentEncoding, "") << refusal;
      EXPECT_EQ(plain.body, asset.bytes) << refusal;
      EXPECT_EQ(plain.etag, HttpGet(port, path).etag) << refusal;
      EXPECT_NE(plain.etag, gzipped.etag) << refusal;
      ASSERT_TRUE(plain.etag.size() > 2 && plain.etag.front() == '"' && plain.etag.back() == '"') << plain.etag;
    }

    // Held: 304 with nothing after the headers, for GET and HEAD, whether
    // the ETag comes alone, in a list or weak; a changed file is sent again.
    for (const std::string& held : {gzipped.etag, "\"other\", " + gzipped.etag, "W/" + gzipped.etag, std::string("*")}) {
      for (const std::string method : {"GET", "HEAD"}) {
        const HttpAnswer again =
            HttpGetWith(port, path, {{"Accept-Encoding", "gzip"}, {"If-None-Match", held}}, method);
        EXPECT_EQ(again.status, 304) << held << " " << method;
        EXPECT_EQ(again.etag, gzipped.etag) << held << " " << method;
        EXPECT_TRUE(again.body.empty()) << held << " " << method;
      }
    }
    const HttpAnswer changed = HttpGetWith(port, path, {{"Accept-Encoding", "gzip"}, {"If-None-Match", "\"old\""}});
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(Gunzip(changed.body), asset.bytes);
    // The plain form's ETag does not stand for the gzip form.
    const HttpAnswer otherForm =
        HttpGetWith(port, path, {{"Accept-Encoding", "gzip"}, {"If-None-Match", HttpGet(port, path).etag}});
    EXPECT_EQ(otherForm.status, 200);
  }
}

}  // namespace
