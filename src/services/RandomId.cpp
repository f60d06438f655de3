/*
 * Fills sixteen bytes from the system's random source and spells them out as hex.
 */
#include "services/RandomId.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <random>

namespace services {

std::string RandomId128() {
  std::array<uint8_t, 16> bytes{};
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  // A short read counts as a failure too, and then all sixteen bytes are drawn afresh.
  if (!urandom.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
    std::random_device rd;  // the system's entropy source where /dev/urandom is missing
    for (auto& b : bytes) b = static_cast<uint8_t>(rd());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    // High half first, so 0x3f gives "3f".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace services
