/*
 * Pins the exact texts that number and date formatting produce, and which strings the parsers
 * accept or turn down with an empty optional. One helper holds all these checks and runs twice: in
 * the locale the process already has, then with the C and C++ global locales switched to one that
 * writes a decimal comma. Identical expectations in both runs show that neither direction follows
 * the locale. The locale is process-wide state, so the second test puts it back before later tests
 * run.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "platform/format.h"

namespace {

// The type of v matters: a float is cut to 7 significant digits before the decimals are applied,
// so 123456789 comes out as 123456800, while a double keeps 15.
struct FixedCase {
  float v;
  int decimals;
  const char* text;
};

struct DoubleCase {
  double v;
  int decimals;
  std::string text;
};

struct GeneralCase {
  float v;
  const char* text;
};

void ExpectAllFormats() {
  // Ties round away from zero: 2.5 gives 3 and 4.5 gives 5, where rounding half to even would give
  // 2 and 4.
  const std::vector<FixedCase> fixed = {
      {1.5f, 0, "2"},
      {2.5f, 0, "3"},
      {4.5f, 0, "5"},
      {6.964f, 0, "7"},
      {0.5f, 0, "1"},
      {0.49f, 0, "0"},
      {-1.5f, 0, "-2"},
      {-0.4f, 0, "0"},  // no "-0": the text goes to MyNumber
      {-0.001f, 2, "0.00"},
      {1.1165f, 3, "1.117"},
      {1.625f, 3, "1.625"},
      {93.5f, 2, "93.50"},
      {0.05f, 1, "0.1"},
      {1.00005f, 4, "1.0001"},  // 1.0000499.. is first taken to 7 digits: 1.000050
      {2.0f, 4, "2.0000"},
      {0.0f, 3, "0.000"},
      {9.9999999f, 0, "10"},
      {123456789.0f, 0, "123456800"},
      {1e30f, 0, "1000000000000000000000000000000"},
      {-12.345f, 1, "-12.3"},
  };
  for (const FixedCase& c : fixed) {
    EXPECT_EQ(eng::FormatFixed(c.v, c.decimals), c.text) << c.v << " with " << c.decimals;
  }

  const std::vector<DoubleCase> doubles = {
      {2.5, 0, "3"},
      {1.005, 2, "1.01"},  // 1.00499999999999989.. taken to 15 digits first
      {0.1 + 0.2, 4, "0.3000"},
      {1234567.8901234567, 3, "1234567.890"},
      {-0.0, 1, "0.0"},
      {1e300, 0, "1" + std::string(300, '0')},
      // the longest exact expansions (767 digits; 751 for the smallest value)
      {std::numeric_limits<double>::max(), 0, "179769313486232" + std::string(294, '0')},
      {std::numeric_limits<double>::denorm_min(), 4, "0.0000"},
  };
  for (const DoubleCase& c : doubles) {
    EXPECT_EQ(eng::FormatFixed(c.v, c.decimals), c.text) << c.v << " with " << c.decimals;
  }

  // Up to 7 significant digits with trailing zeros dropped; exponent form starts at 1E+07 and
  // below 0.0001. Floats near ten million are 1 apart, so 9999999.5f is already 10000000 before
  // formatting.
  const std::vector<GeneralCase> general = {
      {23.333334f, "23.33333"},
      {26.666668f, "26.66667"},
      {30.0f, "30"},
      {33.333336f, "33.33334"},
      {36.666664f, "36.66666"},
      {1.5f, "1.5"},
      {0.0f, "0"},
      {-2.5f, "-2.5"},
      {1.0f / 3.0f, "0.3333333"},
      {0.1f, "0.1"},
      {1234567.0f, "1234567"},
      {9999999.5f, "1E+07"},
      {12345678.0f, "1.234568E+07"},
      {1e30f, "1E+30"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {-3.5e-20f, "-3.5E-20"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const GeneralCase& c : general) {
    EXPECT_EQ(eng::FormatGeneral(c.v), c.text) << c.v;
  }

  EXPECT_EQ(eng::FormatInt(-42), "-42");
  // The minimum has no positive counterpart in int64_t, so negating it before writing the digits
  // would overflow.
  EXPECT_EQ(eng::FormatInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  eng::DateTime d;
  d.year = 2024;
  d.month = 3;
  d.day = 7;
  EXPECT_EQ(eng::FormatDate(d), "2024.03.07");

  EXPECT_EQ(eng::ParseFloat("93.5"), 93.5f);
  EXPECT_EQ(eng::ParseFloat("142"), 142.0f);
  EXPECT_EQ(eng::ParseFloat("-0.25"), -0.25f);
  EXPECT_EQ(eng::ParseDouble("4.12345"), 4.12345);
  EXPECT_EQ(eng::ParseDouble(" +7.5 "), 7.5);
  EXPECT_EQ(eng::ParseInt32("-2147483648"), std::numeric_limits<int32_t>::min());
  // The edges of the floating-point reading: a result rounded to zero or infinity is out of
  // range, one in the subnormal range is not.
  EXPECT_EQ(eng::ParseFloat("1e-45"), std::numeric_limits<float>::denorm_min());
  // 3.4028235e38 still rounds down to the largest float; 3.4028236e38, in the list below, lies
  // past the halfway point to the next step and would become infinity.
  EXPECT_EQ(eng::ParseFloat("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(eng::ParseDouble("0e999"), 0.0);
  EXPECT_EQ(eng::ParseDouble("1."), 1.0);
  EXPECT_EQ(eng::ParseDouble("-.5"), -0.5);
  EXPECT_EQ(eng::ParseDouble("2.5E+2"), 250.0);
  EXPECT_EQ(eng::ParseDouble("1e-400"), std::nullopt);
  // Several of these are accepted by strtod, such as "0x10", "nan", "inf" and "\v1", so a parser
  // built on it would need extra checks. "1e50" fits a double but not a float.
  const std::vector<std::string> notNumbers = {
      "",      " ",  "1,5", "abc", "12a",  "1.2.3", "+-1",          "nan", "inf", "1e50",
      "1e-46", "1e", "-",   ".",   "0x10", "\v1",   "3.4028236e38", "1e+", "-+1"};
  for (const std::string& s : notNumbers) {
    EXPECT_EQ(eng::ParseFloat(s), std::nullopt) << s;
  }
  EXPECT_EQ(eng::ParseDouble("1e400"), std::nullopt);
  EXPECT_EQ(eng::ParseInt32("2147483648"), std::nullopt);
  EXPECT_EQ(eng::ParseInt32("12.5"), std::nullopt);
  EXPECT_EQ(eng::ParseInt32(""), std::nullopt);
}

TEST(Format, NumbersDatesAndParsing) {
  ExpectAllFormats();
}

TEST(Format, SameTextsUnderACommaDecimalLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the text the pointer refers to.
  std::string saved = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (Debian package locales-all)";
  }
  std::locale savedGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
  // Some C libraries accept the locale's name yet keep the point, so the separator itself is
  // checked.
  if (std::string(std::localeconv()->decimal_point) != ",") {
    std::locale::global(savedGlobal);
    std::setlocale(LC_ALL, saved.c_str());
    GTEST_SKIP() << "this C library keeps \".\" in every locale";
  }
  ExpectAllFormats();  // the C library now writes "1,5"
  std::locale::global(savedGlobal);
  // Comes last because restoring a named C++ global locale also sets the C locale, which may
  // differ from the saved one.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
