#pragma once
// The files of one folder served at "/" (the web build of the game): GET and HEAD, "/" and a
// folder's path giving its index.html. Only files inside the folder are ever answered: a path
// with a ".." or a hidden segment, or one that leads out of the folder through a link, is 404;
// one with a control character (NUL, CR, LF) or a backslash, or that does not start with "/",
// is 400.
//
// Answers carry the MIME type by extension, an ETag (If-None-Match answers 304) and
// Cache-Control: "no-cache" (revalidate every time) for pages and files of a fixed name,
// "immutable" for a name with a content hash in it ("game.3f9a1c2e.wasm"). Compressible types
// go out gzipped to a client that accepts it: from "<file>.gz" next to the file when that is
// not older, else compressed once and kept in memory while the file is unchanged.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "HttpMessage.h"

namespace sbs {

class StaticSite {
 public:
  // `root` must be a folder; Open checks that.
  explicit StaticSite(std::filesystem::path root);
  bool Open(std::string& error);

  // Whether a request for `path` is the site's rather than the API's.
  static bool Serves(const HttpRequest& req);
  HttpResponse Serve(const HttpRequest& req);

  // The MIME type of a file name by its extension (application/octet-stream when unknown).
  static std::string MimeType(const std::string& name);

 private:
  struct File {
    std::filesystem::file_time_type mtime;
    uintmax_t size = 0;
    std::shared_ptr<const std::string> body;
    std::shared_ptr<const std::string> gzip;  // null until made (or not compressible)
  };
  // The file's entry, read (and compressed when asked) if missing or changed; null if unreadable.
  std::shared_ptr<const File> Load(const std::filesystem::path& file, bool wantGzip);

  std::filesystem::path root_;
  std::string rootText_;  // canonical, with a trailing "/"
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const File>> cache_;
  uintmax_t cachedBytes_ = 0;
};

}  // namespace sbs
