/*
 * Finds the pictures and sounds under the assets folder and looks them up by resource path. Scan
 * walks Pic and Sound and records each file's path, and a picture's size from its PNG header,
 * without decoding anything. The Find methods then answer from the two maps, and AddSprite enters
 * a sprite by size alone.
 */
#include "engine/AssetIndex.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace eng {
namespace fs = std::filesystem;

namespace {

// "Pic/Background/1" for <assets>/Pic/Background/1.png.
std::string ResourcePath(const fs::path& base, const fs::path& file, const std::string& prefix) {
  fs::path rel = file.lexically_relative(base);
  rel.replace_extension();
  return prefix + "/" + rel.generic_string();
}

std::string Lower(std::string s) {
  // Taken as unsigned char because tolower is undefined for negative values, which bytes above 127
  // are where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

uint32_t BigEndian(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// A missing folder simply yields no files. An error in the walk itself ends it quietly, while an
// entry whose type cannot be read is only passed over.
template <class Fn>
void ForEachFile(const fs::path& dir, Fn fn) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code fec;
    if (it->is_regular_file(fec)) fn(it->path());
  }
}

}  // namespace

// Reads just the first 24 bytes: 8 of signature, 4 of chunk length, "IHDR" at 12, then width at 16
// and height at 20. A shorter file gives nullopt.
std::optional<std::pair<int, int>> AssetIndex::ReadPngSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 24> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return std::nullopt;
  static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                           '\r', '\n', 0x1A, '\n'};
  if (!std::equal(kSignature.begin(), kSignature.end(), h.begin())) return std::nullopt;
  if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return std::nullopt;
  const uint32_t w = BigEndian(&h[16]), ht = BigEndian(&h[20]);
  // The limit of 1,048,576 a side also keeps both casts to int in range.
  if (w == 0 || ht == 0 || w > 1u << 20 || ht > 1u << 20) return std::nullopt;
  return std::pair<int, int>{static_cast<int>(w), static_cast<int>(ht)};
}

// Scanning again replaces the stored objects, so pointers from the Find methods do not outlive a
// second scan.
void AssetIndex::Scan(const std::string& assetsDir, Log& log) {
  const fs::path pic = fs::path(assetsDir) / "Pic";
  ForEachFile(pic, [&](const fs::path& f) {
    if (Lower(f.extension().string()) != ".png") return;
    auto size = ReadPngSize(f.string());
    if (!size) {
      log.Warn("Skipping unreadable picture " + f.string());
      return;
    }
    auto s = std::make_unique<Sprite>();
    s->path = ResourcePath(pic, f, "Pic");
    s->file = f.string();
    s->width = size->first;
    s->height = size->second;
    // Copied first: the right side of the assignment is evaluated before the index, so s->path
    // would be read through an emptied pointer.
    std::string key = s->path;
    sprites_[key] = std::move(s);
  });
  const fs::path snd = fs::path(assetsDir) / "Sound";
  ForEachFile(snd, [&](const fs::path& f) {
    const std::string ext = Lower(f.extension().string());
    // The extension is not part of the key: hit.wav and hit.ogg in one folder share an entry, and
    // the one visited later stays.
    if (ext != ".wav" && ext != ".ogg") return;
    auto s = std::make_unique<Sound>();
    s->path = ResourcePath(snd, f, "Sound");
    s->file = f.string();
    std::string key = s->path;
    sounds_[key] = std::move(s);
  });
}

// The path has no extension and must match in case, as in "Pic/Background/1". The index keeps
// ownership; an unknown path gives nullptr.
const Sprite* AssetIndex::FindSprite(const std::string& path) const {
  auto it = sprites_.find(path);
  return it == sprites_.end() ? nullptr : it->second.get();
}

const Sound* AssetIndex::FindSound(const std::string& path) const {
  auto it = sounds_.find(path);
  return it == sounds_.end() ? nullptr : it->second.get();
}

void AssetIndex::AddSprite(const std::string& path, int width, int height) {
  auto& slot = sprites_[path];
  if (!slot) slot = std::make_unique<Sprite>();  // an existing sprite keeps its address
  slot->path = path;
  // Cleared because the size now comes from the caller, not from a picture scanned earlier under
  // this path.
  slot->file.clear();
  slot->width = width;
  slot->height = height;
}

}  // namespace eng
