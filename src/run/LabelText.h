#pragma once
// Writing a run label's text only when it reads differently: most hits leave a label's text as
// it was.

#include <string>
#include <string_view>

#include "platform/ui.h"

// label.text = text, unless it reads so already. A short text built just before on the stack
// is compared here byte by byte: the library's compare loads 32 bytes at once, and a load
// over bytes stored one by one a moment ago waits until those stores reach the cache.
inline void SetLabelText(eng::Text& label, std::string_view text) {
  bool same = label.text.size() == text.size();
  for (size_t k = 0; same && k < text.size(); ++k) same = label.text[k] == text[k];
  if (!same) label.text.assign(text);
}
