/*
 * Adds, subtracts, multiplies, divides and compares decimal numbers held as text. Value is stored
 * most significant digit first and the arithmetic methods replace it in place, while the column
 * loops run on reversed copies so that index 0 is the units digit. Minus floors at zero, Compare
 * is built on that floor, and Devide is built on both. For display, Check splits Value into Main
 * and Sub, and Show abbreviates it.
 */
#pragma once
// The digit-by-digit algorithms of the big-number type written out step by step (reversals,
// repeated subtraction, one appended digit at a time). Slow on purpose: it is the reference
// the fast MyNumber is checked against, and the baseline of the benchmarks.

#include <cstdint>
#include <string>

#include "bignum/StrInt.h"

class TextbookNumber {
 public:
  std::string Value;
  std::string Main;
  int32_t Sub = 0;

  static std::string Reverse(const std::string& c) {
    std::string r;
    for (size_t k = c.size(); k > 0; --k) r += c[k - 1];
    return r;
  }

  // Column sum of two texts already least significant digit first.
  static std::string ColumnSum(const std::string& a, const std::string& b) {
    const std::string& upper = a.size() >= b.size() ? a : b;
    const std::string& lower = a.size() >= b.size() ? b : a;
    std::string out;
    int carry = 0;
    int sum = 0;
    for (size_t i = 0; i < upper.size(); ++i) {
      sum = (upper[i] - 48) + carry + (i < lower.size() ? lower[i] - 48 : 0);
      out += static_cast<char>((sum < 10 ? sum : sum - 10) + 48);
      carry = sum > 9 ? 1 : 0;
    }
    // Here sum still holds the total of the last column, so ten or more leaves one digit to write:
    // "59" and "7" (95 + 7) give '2', '0' and then '1', which is 102 reversed.
    if (sum >= 10) out += '1';
    return out;
  }

  void Add(const std::string& b) {
    if (Value.empty()) {
      Value = b;
      return;
    }
    if (b.empty()) return;
    Value = Reverse(ColumnSum(Reverse(Value), Reverse(b)));
  }

  static std::string DontReverseAdd(const std::string& a, const std::string& b) {
    if (a.empty() && b.empty()) return "";
    return ColumnSum(a, b);
  }

  void Minus(const std::string& b) {
    if (Value.empty()) {
      Value = "0";
      return;
    }
    if (b.empty()) return;
    // Length alone decides here, which relies on b having no leading zeros.
    if (Value.size() < b.size()) {
      Value = "0";
      return;
    }
    std::string ra = Reverse(Value);
    std::string rb = Reverse(b);
    std::string out;
    int borrow = 0;
    for (size_t i = 0; i < ra.size(); ++i) {
      int d = (ra[i] - 48) - borrow - (i < rb.size() ? rb[i] - 48 : 0);
      if (d < 0) {
        out += static_cast<char>(d + 10 + 48);
        borrow = 1;
      } else {
        out += static_cast<char>(d + 48);
        borrow = 0;
      }
    }
    // A borrow left after the top column means b was larger, so the result floors at zero. Compare
    // depends on this.
    if (borrow != 0) {
      Value = "0";
      return;
    }
    while (!out.empty() && out.back() == '0') out.pop_back();
    Value = out.empty() ? "0" : Reverse(out);
  }

  // Removes the dot and records how many digits followed it: "12.5" gives s "125" and i 1.
  static StrInt CountDotDigit(const std::string& c) {
    StrInt r;
    for (size_t k = 0; k < c.size(); ++k) {
      if (c[k] != '.') {
        r.s += c[k];
      } else {
        r.i = static_cast<int32_t>(c.size() - 1 - k);
      }
    }
    return r;
  }

  // True when a is strictly greater than b, because the floored difference is "0" for both equal
  // and smaller a.
  static bool Compare(const std::string& a, const std::string& b) {
    TextbookNumber t;
    t.Value = a;
    t.Minus(b);
    return t.Value != "0";
  }
  bool Compare(const std::string& b) const { return Compare(Value, b); }
  bool Compare(const TextbookNumber& b) const { return Compare(Value, b.Value); }

  void Multiple(const std::string& b) {
    if (Value.empty() || b.empty()) {
      Value = "0";
      return;
    }
    StrInt a = CountDotDigit(Value);
    StrInt f = CountDotDigit(b);
    std::string ra = Reverse(a.s);
    std::string rb = Reverse(f.s);
    std::string acc = "0";
    // Rows are least significant digit first, so zeros put in front multiply a row by ten for each
    // digit of ra already handled.
    std::string shift;
    for (char ad : ra) {
      std::string row;
      int carry = 0;
      for (char bd : rb) {
        int p = carry + (ad - 48) * (bd - 48);
        row += static_cast<char>(p % 10 + 48);
        carry = p / 10;
      }
      if (carry != 0) row += std::to_string(carry);
      acc = DontReverseAdd(acc, shift + row);
      shift += '0';
    }
    // The fraction digits of both factors are cut off, not rounded: "2.5" times "1.5" gives acc
    // "573", two digits are dropped, and "3" remains.
    size_t drop = static_cast<size_t>(a.i) + static_cast<size_t>(f.i);
    std::string whole = drop < acc.size() ? acc.substr(drop) : std::string();
    while (!whole.empty() && whole.back() == '0') whole.pop_back();
    Value = whole.empty() ? "0" : Reverse(whole);
  }

  // A divisor made only of zeros leaves the value unchanged (the repeated subtraction would
  // never end). A Value shorter than b (b has leading zeros) is read as padded with zeros to
  // b's length.
  void Devide(const std::string& b) {
    if (Value.empty()) {
      Value = "0";
      return;
    }
    if (b.empty()) return;
    if (b.find_first_not_of('0') == std::string::npos) return;
    if (Compare(b, Value)) {
      Value = "0";
      return;
    }
    std::string v = Value;
    if (v.size() < b.size()) v.insert(0, b.size() - v.size(), '0');
    size_t n = b.size();
    TextbookNumber rem;
    // With n - 1 digits preloaded, the first pass already compares a remainder as long as b.
    rem.Value = v.substr(0, n - 1);
    std::string quotient;
    for (size_t pos = n - 1; pos < v.size(); ++pos) {
      rem.Value += v[pos];
      int count = 0;
      while (!Compare(b, rem.Value)) {
        rem.Minus(b);
        ++count;
      }
      quotient += std::to_string(count);
      // A kept "0" would make the next remainder "05" instead of "5", and the length test in Minus
      // would then misjudge it against a one-digit b.
      if (rem.Value == "0") rem.Value.clear();
    }
    // The first quotient digit is zero when b exceeds the leading digits: "100" by "3" collects
    // "033" and becomes "33".
    if (!quotient.empty() && quotient[0] == '0') quotient.erase(0, 1);
    Value = quotient;
  }

  // Keeps the first Digit characters in Main and counts the rest in Sub: "12345" with 3 gives
  // "123" and 2. A negative Digit counts as 0.
  void Check(int32_t Digit) {
    if (Value.empty()) {
      Value = "0";
      return;
    }
    size_t d = Digit < 0 ? 0 : static_cast<size_t>(Digit);
    if (Value.size() <= d) {
      Main = Value;
      Sub = 0;
    } else {
      Main = Value.substr(0, d);
      Sub = static_cast<int32_t>(Value.size() - d);
    }
  }

  // Further digits are truncated, so "12999" shows as "1.29^E4".
  std::string Show() const {
    switch (Value.size()) {
      case 0:
        return "";
      case 1:
        return Value + ".00^E0";
      case 2:
        return std::string(1, Value[0]) + "." + Value[1] + "0^E1";
      default:
        return std::string(1, Value[0]) + "." + Value[1] + Value[2] + "^E" +
               std::to_string(Value.size() - 1);
    }
  }
};
