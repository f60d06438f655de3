#include "engine/Rng.h"

#include <algorithm>

namespace eng {

int Rng::Int(int a, int b) {
  if (b <= a) return a;
  const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
  // Rejection sampling: draws above the last whole multiple of range would bias low values.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  uint64_t x = gen_();
  while (x >= limit) x = gen_();
  return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(x % range));
}

float Rng::Float(float a, float b) {
  // 53 random bits mapped onto [0, 1] with both ends reachable.
  const double u = static_cast<double>(gen_() >> 11) / static_cast<double>((uint64_t{1} << 53) - 1);
  const double v = static_cast<double>(a) + (static_cast<double>(b) - a) * u;
  const float lo = std::min(a, b), hi = std::max(a, b);
  return std::clamp(static_cast<float>(v), lo, hi);
}

}  // namespace eng
