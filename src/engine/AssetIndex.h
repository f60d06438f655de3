#pragma once
// The resource store's pictures and sounds: found on disk once, at start-up, and then looked
// up by path without extension ("Pic/Background/1", "Sound/Hit").

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/engine.h"

namespace eng {

class AssetIndex {
 public:
  // Indexes assetsDir/Pic/**/*.png and assetsDir/Sound/**/*.{wav,ogg}; a missing folder gives
  // an empty index. Unreadable pictures are logged and left out.
  void Scan(const std::string& assetsDir, Log& log);
  const Sprite* FindSprite(const std::string& path) const;
  const Sound* FindSound(const std::string& path) const;
  void AddSprite(const std::string& path, int width, int height);
  size_t SpriteCount() const { return sprites_.size(); }

  // Width and height from a PNG file's IHDR header; nullopt for anything that is not a PNG.
  static std::optional<std::pair<int, int>> ReadPngSize(const std::string& file);

 private:
  std::unordered_map<std::string, std::unique_ptr<Sprite>> sprites_;
  std::unordered_map<std::string, std::unique_ptr<Sound>> sounds_;
};

}  // namespace eng
