// The web game's folder served at "/" beside the API: types, paths that must not leave the
// folder, gzip, cache validation and HEAD, through the real server and a raw socket.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RawClient.h"
#include "ServerFixture.h"
#include "ServerSettings.h"

namespace sbtest {
namespace {

namespace fs = std::filesystem;

// Replaces a file that exists already. The temporary stream closes at the end of its statement, so
// the bytes are written out before a later request asks for them.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string Gunzip(const std::string& in) {
  z_stream z{};
  // 15 is the largest window, and the added 16 makes zlib accept a gzip wrapper only: zlib-wrapped
  // or raw deflate data fails here.
  inflateInit2(&z, 15 + 16);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  // A stream that is broken, cut short or larger than the 1 MiB buffer doesn't reach Z_STREAM_END
  // and gives an empty string.
  out.resize(rc == Z_STREAM_END ? z.total_out : 0);
  inflateEnd(&z);
  return out;
}

// The value of a header in a lower-cased head ("" when absent).
std::string HeaderOf(const Raw::Answer& a, const std::string& name) {
  // The leading line break ties the match to the start of a header line; the name must be given in
  // lower case. For "vary" the value starts 4 + 4 bytes on: the name, the line break and the colon
  // with its space.
  size_t at = a.head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  at += name.size() + 4;
  return a.head.substr(at, a.head.find("\r\n", at) - at);
}

class StaticSiteTest : public ServerTest {
 protected:
  // The base SetUp starts a server without a web root; the files are laid out next, then
  // StartServer runs again with webRoot set.
  void SetUp() override {
    ServerTest::SetUp();
    site = dir / "site";
    Write(site / "index.html", "<!doctype html><title>game</title>");
    Write(site / "game.js", std::string(4000, 'j'));
    // The length is passed because the literal starts with a zero byte, which would otherwise end
    // it at once.
    Write(site / "game.wasm", std::string("\0asm", 4) + std::string(20000, 'w'));
    Write(site / "app.0123abcd.js", "hashed");
    Write(site / "pre.js", std::string(3000, 'p'));
    Write(site / "assets/Pic/1.png", "\x89PNG....");
    Write(site / "assets/Sound/hit.wav", "RIFF....WAVE");
    Write(site / "sub/index.html", "<p>sub</p>");
    Write(site / ".secret", "hidden");
    // Lies beside the site folder; its text is the marker that no answer may contain.
    Write(dir / "outside.txt", "outside the folder");
    fs::create_symlink(dir / "outside.txt", site / "link.txt");
    fs::create_directory_symlink(dir, site / "up");
    fs::create_symlink(site / "game.js", site / "alias.js");
    // Written after pre.js, so not older: its own bytes go out in place of compressing.
    Write(site / "pre.js.gz", "precompressed bytes");
    StartServer([this](sbs::ServerSettings& s) { s.webRoot = site.string(); });
  }

  // Opens a new connection and sends the target exactly as written, so dot segments and escapes
  // reach the server unresolved. Each header passed in must end with its own line break, as the
  // blank line follows directly.
  Raw::Answer Request(const std::string& target, const std::string& headers = "",
                      const std::string& method = "GET") {
    Raw c(server->Port());
    c.Send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    return c.Read(5000, method == "HEAD");
  }

  fs::path site;
};

TEST_P(StaticSiteTest, PathsAnswerTheirFileTypeOrAreRefused) {
  struct Case {
    std::string target;
    int status;
    std::string type;  // Content-Type when 200
  };
  // Escapes count as the characters they stand for: %2E is a dot, so /game%2Ejs finds game.js. A
  // dot-dot segment is refused even when, as in /sub/../index.html, it would end inside the
  // folder. Escaped zero bytes, line breaks and backslashes, and a full URL as target, get 400 and
  // not 404.
  const std::vector<Case> cases = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/index.html", 200, "text/html; charset=utf-8"},
      {"/game.js", 200, "text/javascript; charset=utf-8"},
      {"/game.wasm", 200, "application/wasm"},
      {"/assets/Pic/1.png", 200, "image/png"},
      {"/assets/Sound/hit.wav", 200, "audio/wav"},
      {"/sub/", 200, "text/html; charset=utf-8"},
      {"/game%2Ejs", 200, "text/javascript; charset=utf-8"},
      {"/alias.js", 200, "text/javascript; charset=utf-8"},  // a link inside the folder
      {"/sub", 301, ""},
      {"/missing.js", 404, ""},
      {"/../outside.txt", 404, ""},
      {"/%2e%2e/outside.txt", 404, ""},
      {"/sub/..%2f..%2foutside.txt", 404, ""},
      {"/sub/../index.html", 404, ""},
      {"/.secret", 404, ""},
      {"/link.txt", 404, ""},        // a link to a file outside
      {"/up/outside.txt", 404, ""},  // through a linked folder outside
      {"//etc/passwd", 404, ""},
      {"/index.html%00.png", 400, ""},
      {"/sub%0d%0aSet-Cookie:%20x=1", 400, ""},  // would go out in the redirect's Location
      {"/..%5c..%5coutside.txt", 400, ""},
      {"http://127.0.0.1/index.html", 400, ""},
  };
  for (const Case& c : cases) {
    Raw::Answer a = Request(c.target);
    EXPECT_EQ(a.status, c.status) << c.target;
    if (c.status == 200) {
      EXPECT_EQ(HeaderOf(a, "content-type"), c.type) << c.target;
    }
    // Checked whatever the status, so a leak in an error body shows as well.
    EXPECT_EQ(a.body.find("outside the folder"), std::string::npos) << c.target;
  }
  EXPECT_EQ(HeaderOf(Request("/sub"), "location"), "/sub/");

  // The API keeps its paths.
  EXPECT_EQ(Request("/healthz").status, 200);
  EXPECT_EQ(Call("GET", "/v1/day").status, 200);
  EXPECT_EQ(Request("/v1/no-such-route").status, 404);
}

TEST_P(StaticSiteTest, CompressibleFilesGoOutGzippedToClientsThatAcceptIt) {
  const std::string wasm = std::string("\0asm", 4) + std::string(20000, 'w');
  Raw::Answer a = Request("/game.wasm", "Accept-Encoding: br, gzip\r\n");
  EXPECT_EQ(HeaderOf(a, "content-encoding"), "gzip");
  EXPECT_EQ(HeaderOf(a, "vary"), "accept-encoding");
  // 20000 equal bytes shrink to far less than 1000, so this fails if the plain file was sent.
  EXPECT_LT(a.body.size(), 1000u);
  EXPECT_EQ(Gunzip(a.body), wasm);
  EXPECT_EQ(Gunzip(Request("/game.wasm", "Accept-Encoding: gzip\r\n").body), wasm);  // cached

  struct Case {
    std::string target, acceptEncoding;
    bool gzipped;
  };
  // An explicit q=0 for gzip wins over a later *. An empty string stands for a request without the
  // header.
  const std::vector<Case> cases = {
      {"/game.js", "gzip;q=0.5", true},
      {"/game.js", "*", true},
      {"/game.js", "gzip;q=0", false},
      {"/game.js", "gzip;q=0, *", false},
      {"/game.js", "br", false},
      {"/game.js", "", false},
      {"/assets/Pic/1.png", "gzip", false},  // compressed already
  };
  for (const Case& c : cases) {
    std::string h = c.acceptEncoding.empty() ? "" : "Accept-Encoding: " + c.acceptEncoding + "\r\n";
    Raw::Answer r = Request(c.target, h);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(HeaderOf(r, "content-encoding") == "gzip", c.gzipped)
        << c.target << " / " << c.acceptEncoding;
  }
  // The .gz file holds no real gzip data, so getting its text back proves it was sent as stored.
  EXPECT_EQ(Request("/pre.js", "Accept-Encoding: gzip\r\n").body, "precompressed bytes");
  EXPECT_EQ(Request("/pre.js").body, std::string(3000, 'p'));
}

TEST_P(StaticSiteTest, ETagsRevalidateAndHashedNamesAreImmutable) {
  Raw::Answer page = Request("/");
  EXPECT_EQ(HeaderOf(page, "cache-control"), "no-cache");
  EXPECT_EQ(HeaderOf(Request("/app.0123abcd.js"), "cache-control"),
            "public, max-age=31536000, immutable");
  const std::string etag = HeaderOf(page, "etag");
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(Request("/", "If-None-Match: " + etag + "\r\n").status, 304);
  // One match in the list is enough, and the W/ prefix doesn't prevent it.
  EXPECT_EQ(Request("/", "If-None-Match: \"other\", W/" + etag + "\r\n").status, 304);
  EXPECT_EQ(Request("/", "If-None-Match: \"other\"\r\n").status, 200);
  // The gzipped answer is another representation: another tag.
  EXPECT_NE(HeaderOf(Request("/", "Accept-Encoding: gzip\r\n"), "etag"), etag);

  // A changed file is read again and gets a new tag.
  Write(site / "index.html", "<!doctype html><title>game, rebuilt</title>");
  // Moves the time five seconds on, so it differs from the first version's even where file times
  // are coarse.
  fs::last_write_time(site / "index.html",
                      fs::last_write_time(site / "index.html") + std::chrono::seconds(5));
  Raw::Answer changed = Request("/", "If-None-Match: " + etag + "\r\n");
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "<!doctype html><title>game, rebuilt</title>");
  EXPECT_NE(HeaderOf(changed, "etag"), etag);
}

TEST_P(StaticSiteTest, HeadGivesTheHeadersOfGetWithoutTheBody) {
  Raw c(server->Port());
  c.Send("HEAD /game.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  Raw::Answer head = c.Read(5000, true);
  EXPECT_EQ(head.status, 200);
  // 4 + 20000, the size of the plain file, as the request names no Accept-Encoding.
  EXPECT_EQ(HeaderOf(head, "content-length"), "20004");
  EXPECT_EQ(HeaderOf(head, "content-type"), "application/wasm");
  // Nothing followed the headers: the next answer on the connection is whole and its own.
  c.Send("GET /sub/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  Raw::Answer next = c.Read();
  EXPECT_EQ(next.status, 200);
  EXPECT_EQ(next.body, "<p>sub</p>");
}

TEST_P(StaticSiteTest, TheFolderComesFromTheSettingsAndMustExist) {
  sbs::ServerSettings s;
  std::vector<std::string> errors;
  ASSERT_TRUE(sbs::ServerSettings::LoadText("[web]\nroot = \"/srv/game\"\n", "t.toml", s, errors));
  EXPECT_EQ(s.webRoot, "/srv/game");
  // An unknown key in [web] is an error, so a misspelled root is not silently dropped.
  EXPECT_FALSE(sbs::ServerSettings::LoadText("[web]\nfolder = \"x\"\n", "t.toml", s, errors));

  // Starts from settings that a running server already uses and changes the web root; port 0
  // avoids a clash with that server.
  s = server->Settings();
  s.port = 0;
  s.webRoot = (dir / "no-such-folder").string();
  std::ostringstream log;
  sbs::BackendServer missing(s, log);
  EXPECT_FALSE(missing.Start());
  EXPECT_NE(log.str().find("is not a folder"), std::string::npos) << log.str();
}

// With sqlite alone StartServer can't reach its skip, which would leave SetUp and the tests
// without a server.
INSTANTIATE_TEST_SUITE_P(Sqlite, StaticSiteTest, ::testing::Values("sqlite"), ModeName);

}  // namespace
}  // namespace sbtest
