/*
 * Turns a GET or HEAD path into a file below one root folder and answers it from an in-memory
 * cache. Open must succeed before Serve, because it fills in the canonical root that Serve
 * compares resolved paths with. Serve checks the path, resolves it on disk, asks Load for the
 * contents and then builds the caching and encoding headers. Load stats the file on each request
 * and reuses a cached entry only while time and size still match. The mutex guards just the cache
 * map and its byte count, so reading and compressing run outside it.
 */
#include "StaticSite.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <regex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace sbs {
namespace fs = std::filesystem;

namespace {

// Files kept in memory at most (their plain and gzipped bodies); past that the cache starts over.
constexpr uintmax_t kCacheBytes = 256u << 20;

HttpResponse Plain(int status, const std::string& text) {
  HttpResponse r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.body = text + "\n";
  return r;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Calls fn on each comma-separated item of a header value, trimmed.
template <class Fn>
void EachItem(std::string_view value, Fn fn) {
  // With no comma left, substr(0, npos) takes the whole rest. The break is then needed: npos + 1
  // wraps to 0, so nothing would be removed and the loop would not end.
  while (!value.empty()) {
    size_t comma = value.find(',');
    std::string_view item = Trim(value.substr(0, comma));
    if (!item.empty()) fn(item);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
}

// Accept-Encoding: whether gzip is acceptable (by name or "*", with a q above 0).
bool AcceptsGzip(const std::string& header) {
  // -1 means not mentioned, which differs from a weight of 0. A named gzip overrides "*":
  // "gzip;q=0, *" gives gzip = 0 and any = 1, so the answer is no, while "br, *;q=0.5" leaves gzip
  // at -1 and is accepted through any.
  double gzip = -1, any = -1;
  EachItem(header, [&](std::string_view item) {
    size_t semi = item.find(';');
    std::string name = Lower(Trim(item.substr(0, semi)));
    double q = 1;
    if (semi != std::string_view::npos) {
      std::string params = Lower(item.substr(semi + 1));
      if (size_t at = params.find("q="); at != std::string::npos) {
        std::string_view v = Trim(std::string_view(params).substr(at + 2));
        q = 0;  // unreadable weight: not acceptable
        std::from_chars(v.data(), v.data() + v.size(), q);
      }
    }
    if (name == "gzip" || name == "x-gzip") gzip = q;
    if (name == "*") any = q;
  });
  return gzip >= 0 ? gzip > 0 : any > 0;
}

bool MatchesETag(const std::string& header, const std::string& etag) {
  bool match = false;
  EachItem(header, [&](std::string_view item) {
    // The weak mark is dropped before comparing, so W/"1000-ab" matches "1000-ab". Splitting at
    // commas works because the tags made in Serve hold only hex digits, dashes and "gz".
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == "*" || item == etag) match = true;
  });
  return match;
}

bool Compressible(const std::string& mime) {
  static const char* const kTypes[] = {
      "application/javascript", "application/json", "application/wasm", "application/manifest+json",
      "image/svg+xml",          "audio/wav",        "font/ttf"};
  if (mime.rfind("text/", 0) == 0) return true;
  // Parameters after ";" are cut off before the exact comparison; the text/ types have already
  // been accepted with theirs.
  std::string base = mime.substr(0, mime.find(';'));
  return std::any_of(std::begin(kTypes), std::end(kTypes),
                     [&](const char* t) { return base == t; });
}

// A file name with a content hash in it: "name.3f9a1c2e.js", "name-3f9a1c2e0b.wasm".
bool HashedName(const std::string& name) {
  // Static, so the pattern is compiled once. Any run of eight or more hex digits before the
  // extension counts, plain decimal digits too: "notes-20240131.txt" is treated as hashed and gets
  // the long cache lifetime.
  static const std::regex kHashed(R"(.*[.-][0-9a-fA-F]{8,}\.[A-Za-z0-9]+)");
  return std::regex_match(name, kHashed);
}

std::optional<std::string> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  // Only a read error on the input counts as failure; an empty file gives an empty string, not
  // nullopt.
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

std::optional<std::string> Gzip(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // zlib wrapper.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete;
  // the string is cut to the real length afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::string Hex(uint64_t v) {
  // A 64-bit value needs at most 16 hex digits, and to_chars writes no terminator.
  char buf[17];
  auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  return std::string(buf, r.ptr);
}

}  // namespace

StaticSite::StaticSite(fs::path root) : root_(std::move(root)) {}

bool StaticSite::Open(std::string& error) {
  std::error_code ec;
  fs::path canonical = fs::canonical(root_, ec);
  if (ec || !fs::is_directory(canonical, ec)) {
    error = "web root " + root_.string() + " is not a folder";
    return false;
  }
  root_ = canonical;
  rootText_ = canonical.string();
  // The trailing slash makes the prefix test in Serve stop at a folder boundary: with root
  // /srv/web, the file /srv/web2/a does not match "/srv/web/".
  if (rootText_.back() != '/') rootText_ += '/';
  return true;
}

bool StaticSite::Serves(const HttpRequest& req) {
  if (req.method != "GET" && req.method != "HEAD") return false;
  const std::string& p = req.path;
  // Only "/v1" itself and paths below "/v1/" are excluded, so "/v10" still belongs to the site.
  return !(p == "/healthz" || p == "/metrics" || p == "/v1" || p.rfind("/v1/", 0) == 0);
}

std::string StaticSite::MimeType(const std::string& name) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".ttf", "font/ttf"},
      {".woff2", "font/woff2"},
  };
  auto it = kTypes.find(Lower(fs::path(name).extension().string()));
  return it != kTypes.end() ? it->second : "application/octet-stream";
}

HttpResponse StaticSite::Serve(const HttpRequest& req) {
  const std::string& path = req.path;
  // Control characters (NUL, CR, LF: the path goes back out in a Location) and backslashes
  // have no place in a file's path here.
  const bool control = std::any_of(path.begin(), path.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\';
  });
  if (req.target.empty() || req.target[0] != '/' || path.empty() || path[0] != '/' || control) {
    return Plain(400, "bad path");
  }
  fs::path rel;
  // Empty segments are skipped, so "/a//b" and "/a/b" name the same file, and "/" leaves rel
  // empty, which means the root folder itself.
  for (std::string_view rest(path); !rest.empty();) {
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (segment.empty()) continue;
    if (segment.front() == '.') return Plain(404, "not found");  // "..", ".", hidden files
    rel /= std::string(segment);
  }
  fs::path file = root_ / rel;
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    // Without the trailing slash a browser would resolve the relative links of index.html against
    // the parent folder.
    if (path.back() != '/') {
      HttpResponse r = Plain(301, "moved");
      r.headers.emplace_back("Location", path + "/");
      return r;
    }
    file /= "index.html";
  }
  // Links are resolved here, so the prefix test sees where the file really lies. A missing file
  // makes canonical fail and ends in the same 404.
  fs::path real = fs::canonical(file, ec);
  if (ec || real.string().rfind(rootText_, 0) != 0 || !fs::is_regular_file(real, ec)) {
    return Plain(404, "not found");
  }

  // Type and hash check use the requested name, not the link target's; a link "game.js" pointing
  // to "build42" is still sent as JavaScript.
  const std::string mime = MimeType(file.filename().string());
  const bool compressible = Compressible(mime);
  const bool gzip = compressible && AcceptsGzip(req.Header("Accept-Encoding"));
  std::shared_ptr<const File> f = Load(real, gzip);
  if (!f) return Plain(404, "not found");
  // A cached entry may hold a gzip body that this client does not accept, and compression may have
  // failed, so both conditions are needed.
  const bool sendGzip = gzip && f->gzip != nullptr;

  HttpResponse r;
  // The two encodings differ in bytes and so need different tags: 4096 bytes gives "1000-<time>"
  // plain and "1000-<time>-gz" compressed.
  const std::string etag = "\"" + Hex(f->size) + "-" +
                           Hex(static_cast<uint64_t>(f->mtime.time_since_epoch().count())) +
                           (sendGzip ? "-gz" : "") + "\"";
  r.headers.emplace_back("ETag", etag);
  r.headers.emplace_back("Cache-Control", HashedName(file.filename().string())
                                              ? "public, max-age=31536000, immutable"
                                              : "no-cache");
  // Sent with the plain form too, so that a shared cache does not hand one client's encoding to
  // another.
  if (compressible) r.headers.emplace_back("Vary", "Accept-Encoding");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (MatchesETag(req.Header("If-None-Match"), etag)) {
    r.status = 304;
    return r;
  }
  r.contentType = mime;
  if (sendGzip) {
    r.headers.emplace_back("Content-Encoding", "gzip");
    r.body = *f->gzip;
  } else {
    r.body = *f->body;
  }
  return r;
}

std::shared_ptr<const StaticSite::File> StaticSite::Load(const fs::path& file, bool wantGzip) {
  std::error_code ec;
  // Time and size are taken before the contents are read. If the file changes in between, the
  // entry carries the old stamp and the next request reads it again.
  const auto mtime = fs::last_write_time(file, ec);
  if (ec) return nullptr;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec) return nullptr;
  const std::string key = file.string();
  std::shared_ptr<const File> cached;
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) cached = it->second;
  }
  // An entry first loaded without gzip does not satisfy a request that wants it.
  if (cached && cached->mtime == mtime && cached->size == size && (!wantGzip || cached->gzip)) {
    return cached;
  }

  auto f = std::make_shared<File>();
  f->mtime = mtime;
  f->size = size;
  // Only the gzip body is missing, so the plain one is shared. A new File is built rather than the
  // cached one altered, since other threads may be reading it without the lock.
  if (cached && cached->mtime == mtime && cached->size == size) {
    f->body = cached->body;
  } else {
    auto body = ReadAll(file);
    if (!body) return nullptr;
    f->body = std::make_shared<const std::string>(std::move(*body));
  }
  if (wantGzip) {
    fs::path pre = file;
    pre += ".gz";
    auto preTime = fs::last_write_time(pre, ec);
    std::optional<std::string> gz;
    if (!ec && preTime >= mtime) gz = ReadAll(pre);
    if (!gz) gz = Gzip(*f->body);
    // If compression failed, gzip stays null, Serve sends the plain body, and the next gzip
    // request tries again.
    if (gz) f->gzip = std::make_shared<const std::string>(std::move(*gz));
  }

  std::lock_guard lock(mutex_);
  // Another thread may have stored this key meanwhile, so the map is searched again and the old
  // entry's bytes are subtracted before it is replaced.
  if (auto it = cache_.find(key); it != cache_.end()) {
    cachedBytes_ -= it->second->body->size() + (it->second->gzip ? it->second->gzip->size() : 0);
    cache_.erase(it);
  }
  const uintmax_t bytes = f->body->size() + (f->gzip ? f->gzip->size() : 0);
  // With 200 MiB kept, a new 100 MiB entry empties the cache and is then stored alone. Answers in
  // progress keep their contents through the shared pointers.
  if (cachedBytes_ + bytes > kCacheBytes) {
    cache_.clear();
    cachedBytes_ = 0;
  }
  // An entry larger than the whole limit is still returned, but not kept.
  if (bytes <= kCacheBytes) {
    cache_[key] = f;
    cachedBytes_ += bytes;
  }
  return f;
}

}  // namespace sbs
