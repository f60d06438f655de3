#pragma once
// A text and an integer: what MyNumber::CountDotDigit returns (the digits without the point,
// and how many of them followed the point).

#include <cstdint>
#include <string>

struct StrInt {
  std::string s;
  int32_t i = 0;
};
