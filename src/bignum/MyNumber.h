#pragma once
// An unbounded non-negative integer held as its decimal digit text (most significant first).
// Every score, durability, damage, price and currency of the game is one. Operations change
// Value in place; results of Minus, Multiple and Devide have no leading zeros ("0" for zero).
//
// Usage:  MyNumber n; n.Value = "12"; n.Multiple("9");   // n.Value == "108"
//         n.Compare("7");  MyNumber::Compare(a, b);  MyNumber::CountDotDigit("1.500").i == 3
//
// Operands are digit texts like Value; only Multiple's operands (Value and b) may carry one
// decimal point. Empty texts are degenerate values handled as each operation documents.
// Operands may alias Value (n.Add(n.Value) is fine).

#include <cstdint>
#include <string>
#include <string_view>

#include "bignum/StrInt.h"

class MyNumber {
 public:
  std::string Value;  // the digit text; "0" is zero
  std::string Main;   // set by Check: the leading digits of Value
  int32_t Sub = 0;    // set by Check: how many digits of Value follow Main

  // c with its characters in reverse order.
  static std::string Reverse(std::string_view c);

  // Value = Value + b. An empty Value becomes b; an empty b changes nothing. Leading zeros of
  // an operand are kept (the result is as long as the longer operand, plus a carry digit).
  void Add(std::string_view b);

  // Column sum of two digit texts written least significant digit first; the result is also
  // least significant first. Both empty gives the empty text.
  static std::string DontReverseAdd(std::string_view a, std::string_view b);

  // Value = Value - b, or "0" when b is larger. An empty Value becomes "0"; an empty b
  // changes nothing.
  void Minus(std::string_view b);

  // Value = whole part of Value x b (truncated). Both may carry one decimal point. An empty
  // Value or b gives "0". A character that is neither a digit nor the point in either
  // operand leaves Value unchanged.
  void Multiple(std::string_view b);

  // Value = whole part of Value / b. An empty Value becomes "0"; an empty b changes nothing;
  // a zero divisor (b made only of zeros) or a character other than a digit leaves Value
  // unchanged. A Value shorter than b (b has leading zeros) counts as padded with zeros to
  // b's length.
  void Devide(std::string_view b);

  // Value = (Value Multiple b) Devide c, with the same result as the two calls: the ratio a
  // bar or a percentage is drawn from. A short quotient is found from the leading digits
  // without writing out the product.
  void MultipleDevide(std::string_view b, std::string_view c);

  // The whole number that (v Multiple m) Devide c gives, for a whole factor m, when it is
  // below 2^32 and the leading digits decide it (the quick step of MultipleDevide): a bar's
  // length or a percentage, read without writing the quotient out as text. False when only the
  // two steps can tell (then MultipleDevide on a copy of v is the way), q unchanged.
  static bool ShortRatio(std::string_view v, uint32_t m, std::string_view c, uint64_t& q);

  // s = c without its decimal point, i = digits after the point (0 without a point).
  static StrInt CountDotDigit(std::string_view c);

  // True exactly when Value > b, computed as "Value Minus b differs from 0": so an empty b
  // answers Value != "0" and an empty Value answers false.
  bool Compare(std::string_view b) const;
  bool Compare(const MyNumber& b) const;
  static bool Compare(std::string_view a, std::string_view b);

  // Main = at most Digit leading digits of Value, Sub = count of the rest (a negative Digit
  // counts as 0). An empty Value becomes "0" and leaves Main and Sub as they were.
  void Check(int32_t Digit);

  // Two decimals and an exponent: 7 -> "7.00^E0", 42 -> "4.20^E1", 12345 -> "1.23^E4"
  // (cut, not rounded). Empty Value gives the empty text.
  std::string Show() const;
  // Show written into out, its length returned (a label compares it with what it reads).
  static constexpr size_t kShowSize = 32;
  size_t ShowTo(char (&out)[kShowSize]) const;
  // Whether Show() reads t, told without writing the shown text out.
  bool ShowReads(std::string_view t) const;
};
