/*
 * Splits a request target into a decoded path and query parameters, and looks up headers and
 * parameters by a scan that stops at the first match. SetTarget has to run before the parameter
 * lookups, as it replaces the whole list.
 */
#include "HttpMessage.h"

#include <strings.h>

namespace sbs {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoded (a '%' without two hex digits stays as it is); '+' a space when `plus`.
std::string Decode(std::string_view s, bool plus) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Both digits must lie inside the text: "%4" at the end is copied as it stands, while "%41"
    // becomes 'A' (4 * 16 + 1).
    if (c == '%' && i + 2 < s.size()) {
      int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus && c == '+' ? ' ' : c);
  }
  return out;
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  for (auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0) return v;
  return "";
}

// Tells "?a" or "?a=" from a missing name, since Param returns "" for all three.
bool HttpRequest::HasParam(const std::string& name) const {
  for (auto& p : params)
    if (p.first == name) return true;
  return false;
}

std::string HttpRequest::Param(const std::string& name) const {
  for (auto& [k, v] : params)
    if (k == name) return v;
  return "";
}

void HttpRequest::SetTarget(std::string t) {
  target = std::move(t);
  std::string_view all = target;
  size_t q = all.find('?');
  // Decoding comes after splitting, so an encoded "%3F" or "%26" stays data and separates nothing.
  // For "/a%20b?x=1+2&&y" the path is "/a b", x is "1 2", the empty pair is skipped and y is "".
  path = Decode(all.substr(0, q), false);
  params.clear();
  if (q == std::string_view::npos) return;
  std::string_view query = all.substr(q + 1);
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      std::string key = Decode(pair.substr(0, eq), true);
      std::string value =
          eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1), true);
      params.emplace_back(std::move(key), std::move(value));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace sbs
