// Fixed number and date texts, independent of the process locale.
//
// A value is taken to its exact decimal expansion (std::to_chars), rounded half away from
// zero to 7 significant digits (15 for a double), then rounded half away from zero again to
// the pattern's decimals. A result that rounds to zero carries no sign ("0.00", never
// "-0.00"), so the texts can be handed to MyNumber. The general form switches to exponent
// notation ("1E+30", "1.234568E+07", "1E-05") when the decimal exponent is 7 or more, or -5
// or less. Not-a-number and infinities give "NaN", "Infinity" and "-Infinity".

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <version>

#include "platform/format.h"

namespace eng {
namespace {

// A positive decimal number: digits (first non-zero) times 10^(exp - digits.size() + 1).
struct Decimal {
  std::string digits;
  int exp = 0;
};

template <typename T>
Decimal ExactDecimal(T magnitude) {
  // Precision beyond the longest exact expansion of the type, so nothing is rounded here.
  constexpr int kPrecision = sizeof(T) == sizeof(float) ? 120 : 780;
  std::array<char, kPrecision + 16> buf;
#if defined(__cpp_lib_to_chars)
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                           std::chars_format::scientific, kPrecision);
  std::string_view text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
#else
  // No floating-point to_chars in this C++ library: the C library's "%.*e" writes the same
  // exact expansion (a float widens to double exactly). Its decimal point may follow the
  // locale, so only the digits are taken below.
  const int n =
      std::snprintf(buf.data(), buf.size(), "%.*e", kPrecision, static_cast<double>(magnitude));
  std::string_view text(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
#endif
  size_t e = text.find('e');
  Decimal d;
  d.digits.reserve(e);
  for (char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') d.digits += c;
  }
  std::string_view expText = text.substr(e + 1);
  if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), d.exp);
  size_t last = d.digits.find_last_not_of('0');
  d.digits.resize(last == std::string::npos ? 1 : last + 1);
  return d;
}

// Adds one unit in the last place of a digit text; may grow it by a leading "1".
void Increment(std::string& digits) {
  for (size_t k = digits.size(); k > 0; --k) {
    if (digits[k - 1] == '9') {
      digits[k - 1] = '0';
    } else {
      ++digits[k - 1];
      return;
    }
  }
  digits.insert(digits.begin(), '1');
}

// Keeps `kept` leading digits, rounding half away from zero on the next one.
std::string RoundedPrefix(const std::string& digits, int kept) {
  if (kept < 0) return std::string();
  std::string out = digits.substr(0, std::min(digits.size(), static_cast<size_t>(kept)));
  if (static_cast<size_t>(kept) < digits.size() && digits[static_cast<size_t>(kept)] >= '5') {
    Increment(out);
  }
  return out;
}

Decimal RoundSignificant(const Decimal& d, int significant) {
  if (d.digits.size() <= static_cast<size_t>(significant)) return d;
  Decimal r;
  r.digits = RoundedPrefix(d.digits, significant);
  r.exp = d.exp;
  if (r.digits.size() > static_cast<size_t>(significant)) {  // 9.99.. became 10.0..
    r.digits.pop_back();
    ++r.exp;
  }
  size_t last = r.digits.find_last_not_of('0');
  r.digits.resize(last + 1);
  return r;
}

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Infinity" : "Infinity";
}

// The exact fast path: |v| = m x 2^e is N / 10^k with N = m x 5^k (or m x 2^e, k = 0), and
// for most values a game formats N fits in 128 bits. Both roundings then work on N directly.
__extension__ typedef unsigned __int128 Wide;

constexpr int kWideDigits = 39;  // 10^38 < 2^128 < 10^39

constexpr std::array<Wide, kWideDigits> kPow10 = [] {
  std::array<Wide, kWideDigits> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

constexpr int kMaxFive = 55;  // 5^55 < 2^128
constexpr std::array<Wide, kMaxFive + 1> kPow5 = [] {
  std::array<Wide, kMaxFive + 1> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
  return p;
}();

int DigitCount(Wide n) {
  int d = 1;
  while (d < kWideDigits && n >= kPow10[static_cast<size_t>(d)]) ++d;
  return d;
}

// n with its last `drop` digits removed, rounded half away from zero on them.
Wide DropRounded(Wide n, int drop) {
  if (drop <= 0) return n;
  if (drop >= kWideDigits) return 0;  // n < 10^39 <= 5 x 10^(drop - 1)
  const Wide unit = kPow10[static_cast<size_t>(drop)];
  Wide q = n / unit;
  if (n % unit >= 5 * kPow10[static_cast<size_t>(drop - 1)]) ++q;
  return q;
}

// The digits of round(|v| x 10^decimals) into `scaled`; false when N does not fit.
template <typename T>
bool FastScaled(T magnitude, int decimals, int significant, std::string& scaled) {
  int exp2 = 0;
  const T frac = std::frexp(magnitude, &exp2);
  constexpr int kBits = std::numeric_limits<T>::digits;
  uint64_t m = static_cast<uint64_t>(std::ldexp(frac, kBits));
  int e = exp2 - kBits;
  while ((m & 1) == 0 && e < 0) {
    m >>= 1;
    ++e;
  }
  Wide n;
  int k;  // |v| = n / 10^k
  if (e >= 0) {
    if (e + static_cast<int>(std::bit_width(m)) > 127) return false;
    n = static_cast<Wide>(m) << e;
    k = 0;
  } else {
    k = -e;
    if (k > kMaxFive || m > ~Wide{0} / kPow5[static_cast<size_t>(k)]) return false;
    n = static_cast<Wide>(m) * kPow5[static_cast<size_t>(k)];
  }
  // 1. To `significant` digits.
  const int drop = DigitCount(n) - significant;
  if (drop > 0) {
    n = DropRounded(n, drop);
    k -= drop;
  }
  // 2. To `decimals` places.
  size_t zeros = 0;
  if (k > decimals) {
    n = DropRounded(n, k - decimals);
  } else {
    zeros = static_cast<size_t>(decimals - k);
  }
  if (n == 0) return true;
  std::array<char, kWideDigits> buf;
  size_t len = 0;
  for (; n != 0; n /= 10) buf[len++] = static_cast<char>('0' + static_cast<int>(n % 10));
  scaled.reserve(len + zeros + 2);
  while (len > 0) scaled += buf[--len];
  scaled.append(zeros, '0');
  return true;
}

template <typename T>
std::string Fixed(T v, int decimals, int significant) {
  if (!std::isfinite(v)) return NonFinite(static_cast<double>(v));
  decimals = std::clamp(decimals, 0, 30);
  std::string scaled;  // round(|v| x 10^decimals)
  if (v != 0 && !FastScaled(std::fabs(v), decimals, significant, scaled)) {
    Decimal d = RoundSignificant(ExactDecimal(std::fabs(v)), significant);
    int kept = d.exp + 1 + decimals;
    if (kept >= static_cast<int>(d.digits.size())) {
      scaled = d.digits + std::string(static_cast<size_t>(kept) - d.digits.size(), '0');
    } else {
      scaled = RoundedPrefix(d.digits, kept);
    }
  }
  size_t nonZero = scaled.find_first_not_of('0');
  bool negative = v < 0 && nonZero != std::string::npos;
  scaled.erase(0, nonZero == std::string::npos ? scaled.size() : nonZero);
  if (scaled.size() < static_cast<size_t>(decimals) + 1) {
    scaled.insert(0, static_cast<size_t>(decimals) + 1 - scaled.size(), '0');
  }
  if (decimals > 0) scaled.insert(scaled.size() - static_cast<size_t>(decimals), 1, '.');
  if (negative) scaled.insert(scaled.begin(), '-');
  return scaled;
}

}  // namespace

std::string FormatFixed(float v, int decimals) {
  return Fixed(v, decimals, 7);
}

std::string FormatFixed(double v, int decimals) {
  return Fixed(v, decimals, 15);
}

std::string FormatGeneral(float v) {
  if (!std::isfinite(v)) return NonFinite(static_cast<double>(v));
  if (v == 0) return "0";
  Decimal d = RoundSignificant(ExactDecimal(std::fabs(v)), 7);
  std::string out = v < 0 ? "-" : "";
  const int len = static_cast<int>(d.digits.size());
  if (d.exp >= 7 || d.exp <= -5) {
    out += d.digits[0];
    if (len > 1) out.append(".").append(d.digits, 1);
    int e = d.exp;
    out += e < 0 ? "E-" : "E+";
    e = std::abs(e);
    if (e < 10) out += '0';
    out += std::to_string(e);
  } else if (d.exp < 0) {
    out.append("0.").append(static_cast<size_t>(-d.exp - 1), '0').append(d.digits);
  } else if (len <= d.exp + 1) {
    out.append(d.digits).append(static_cast<size_t>(d.exp + 1 - len), '0');
  } else {
    out.append(d.digits, 0, static_cast<size_t>(d.exp + 1))
        .append(".")
        .append(d.digits, static_cast<size_t>(d.exp + 1));
  }
  return out;
}

std::string FormatInt(int64_t v) {
  std::array<char, 24> buf;
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), res.ptr);
}

std::string FormatDate(const DateTime& d) {
  auto padded = [](int value, size_t width) {
    std::string s = std::to_string(std::abs(value));
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return value < 0 ? "-" + s : s;
  };
  return padded(d.year, 4) + "." + padded(d.month, 2) + "." + padded(d.day, 2);
}

namespace {

// The text without surrounding ASCII blanks and without a leading "+".
std::string_view NumberBody(const std::string& s) {
  std::string_view t(s);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!t.empty() && blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && blank(t.back())) t.remove_suffix(1);
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) return std::string_view();
  }
  return t;
}

// The whole of t as a floating-point number (from_chars' general form: an optional "-", digits
// with an optional ".", an optional exponent); false for anything else and out of range.
template <typename T>
bool ParseFloating(std::string_view t, T& v) {
#if defined(__cpp_lib_to_chars)
  std::from_chars_result res = std::from_chars(t.data(), t.data() + t.size(), v);
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
#else
  // No floating-point from_chars in this C++ library: strtod/strtof round correctly too. The
  // characters they accept beyond that form (blanks, "+", hexadecimal, "inf", "nan") are
  // refused first; what is left reads the same, the point being "." in our C library.
  constexpr std::string_view kAllowed = "0123456789.+-eE";
  if (t.empty() || t.front() == '+' || t.find_first_not_of(kAllowed) != std::string_view::npos) {
    return false;
  }
  const std::string text(t);
  char* end = nullptr;
  if constexpr (std::is_same_v<T, float>) {
    v = std::strtof(text.c_str(), &end);
  } else {
    v = std::strtod(text.c_str(), &end);
  }
  if (end != text.c_str() + text.size()) return false;
  // from_chars calls a result rounded to zero or to infinity out of range.
  if (std::isinf(v)) return false;
  const std::string_view mantissa = t.substr(0, t.find_first_of("eE"));
  return !(v == 0 && mantissa.find_first_of("123456789") != std::string_view::npos);
#endif
}

template <typename T>
std::optional<T> ParseWhole(const std::string& s) {
  if constexpr (std::is_floating_point_v<T>) {
    // Only digits (a big-number result, read each frame for bars): what the steps below give
    // for them, in one pass.
    if (!s.empty() && s.size() <= 18) {
      bool digits = true;
      uint64_t whole = 0;
      for (char c : s) {
        const unsigned d = static_cast<unsigned char>(c - '0');
        digits &= d <= 9;
        whole = whole * 10 + d;
      }
      if (digits) return static_cast<T>(whole);
    }
  }
  std::string_view t = NumberBody(s);
  if (t.empty()) return std::nullopt;
  T v{};
  if constexpr (std::is_floating_point_v<T>) {
    // Plain digits of a whole number (the common case: a big-number result): the conversion
    // from a 64-bit integer rounds to nearest just as from_chars does.
    if (t.size() <= 18 &&
        std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      uint64_t whole = 0;
      for (char c : t) whole = whole * 10 + static_cast<uint64_t>(c - '0');
      return static_cast<T>(whole);
    }
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (!ParseFloating(t, v)) return std::nullopt;
  } else {
    std::from_chars_result res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return v;
}

}  // namespace

std::optional<float> ParseFloat(const std::string& s) {
  return ParseWhole<float>(s);
}

std::optional<double> ParseDouble(const std::string& s) {
  return ParseWhole<double>(s);
}

std::optional<int32_t> ParseInt32(const std::string& s) {
  return ParseWhole<int32_t>(s);
}

}  // namespace eng
