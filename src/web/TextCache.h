#pragma once
// Texts rendered by the browser (one canvas each in the page), reused while the text, pixel
// size, style and colour stay the same; the drawing alpha is applied when drawn. An entry not
// used for `keepFrames` frames is dropped at the end of a frame.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "draw/TextKey.h"
#include "platform/ui.h"

namespace web {

using draw::TextKey;
using draw::TextKeyHash;

// One rendered text: the page's id and the size of its image (rim included).
struct TextImage {
  int id = 0;
  int w = 0, h = 0;
};

class TextCache {
 public:
  static constexpr uint64_t kKeepFrames = 4;
  TextCache() = default;
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The image for this text, made on first use; nullptr for an empty text. Valid until the
  // next EndFrame.
  const TextImage* Get(const TextKey& key);
  void EndFrame();
  size_t Entries() const { return entries_.size(); }

 private:
  struct Entry {
    TextImage image;
    uint64_t lastFrame = 0;
  };
  uint64_t frame_ = 0;
  std::unordered_map<TextKey, Entry, TextKeyHash> entries_;
};

}  // namespace web
