#pragma once
// Secrets of the server: random tokens from the system's CSPRNG and their SHA-256, which is
// what gets stored. Comparisons of hashes take the same time whatever the content.

#include <string>

namespace sbs {

class Secrets {
 public:
  static std::string RandomToken();  // 256 bits as 64 hex digits
  static std::string Sha256Hex(const std::string& text);
  static bool SameHash(const std::string& a, const std::string& b);
};

}  // namespace sbs
