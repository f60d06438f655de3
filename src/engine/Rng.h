#pragma once
// The runtime's seeded generator. The distributions are our own code so that a seed gives the
// same draws with every standard library.

#include <cstdint>
#include <random>

namespace eng {

class Rng {
 public:
  explicit Rng(uint64_t seed) : gen_(seed) {}
  int Int(int a, int b);          // uniform over [a, b); a when b <= a
  float Float(float a, float b);  // uniform over [a, b], both ends included
  uint64_t Next() { return gen_(); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace eng
