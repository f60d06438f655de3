#include "bignum/MyNumber.h"

#include <gtest/gtest.h>

// GMP is the oracle of the differential tests where it is installed (not in the WebAssembly
// build, which runs the other tests).
#if __has_include(<gmp.h>)
#include <gmp.h>
#define SB_HAVE_GMP 1
#endif

#include <random>
#include <string>
#include <vector>

#include "bignum/TextbookNumber.h"

namespace {

std::string Apply(const std::string& value, const std::string& op, const std::string& b) {
  MyNumber n;
  n.Value = value;
  if (op == "Add") n.Add(b);
  if (op == "Minus") n.Minus(b);
  if (op == "Multiple") n.Multiple(b);
  if (op == "Devide") n.Devide(b);
  return n.Value;
}

std::string ApplyTextbook(const std::string& value, const std::string& op, const std::string& b) {
  TextbookNumber n;
  n.Value = value;
  if (op == "Add") n.Add(b);
  if (op == "Minus") n.Minus(b);
  if (op == "Multiple") n.Multiple(b);
  if (op == "Devide") n.Devide(b);
  return n.Value;
}

struct OpCase {
  const char* value;
  const char* op;
  const char* b;
  const char* expected;
};

TEST(MyNumber, ArithmeticEdgeCases) {
  const std::vector<OpCase> cases = {
      {"12", "Multiple", "9", "108"},
      {"25", "Multiple", "4", "100"},
      {"100", "Multiple", "1.500", "150"},
      {"10", "Multiple", "1.1", "11"},
      {"999", "Multiple", "0.001", "0"},
      {"1000", "Multiple", "0.001", "1"},
      {"", "Multiple", "5", "0"},
      {"5", "Multiple", "", "0"},
      {"0", "Multiple", "123.456", "0"},
      {"12.5", "Multiple", "2.5", "31"},  // 31.25, both operands with decimals
      {"1.", "Multiple", ".1", "0"},      // the whole fraction truncates away
      {"7", "Devide", "7", "1"},
      {"7", "Devide", "8", "0"},
      {"1000", "Devide", "7", "142"},
      {"0", "Devide", "9", "0"},
      {"", "Devide", "9", "0"},
      {"77", "Devide", "", "77"},
      {"77", "Devide", "0", "77"},  // zero divisor: unchanged
      {"77", "Devide", "000", "77"},
      {"123456789012345678901234567890", "Devide", "1234567890123", "100000000000036999"},
      {"5", "Minus", "7", "0"},
      {"100", "Minus", "1", "99"},
      {"7", "Minus", "7", "0"},
      {"", "Minus", "7", "0"},
      {"7", "Minus", "", "7"},
      {"0012", "Minus", "5", "7"},  // leading zeros of Value vanish
      {"12", "Minus", "005", "0"},  // a longer b text clamps to 0
      {"0", "Add", "15", "15"},
      {"999", "Add", "1", "1000"},
      {"", "Add", "5", "5"},
      {"5", "Add", "", "5"},
      {"007", "Add", "5", "012"},  // Add keeps the operands' leading zeros
      {"5", "Add", "0095", "0100"},
      {"99999999999999999999", "Add", "1", "100000000000000000000"},
  };
  for (const OpCase& c : cases) {
    EXPECT_EQ(Apply(c.value, c.op, c.b), c.expected) << c.value << " " << c.op << " " << c.b;
    EXPECT_EQ(ApplyTextbook(c.value, c.op, c.b), c.expected)
        << "textbook: " << c.value << " " << c.op << " " << c.b;
  }
}

TEST(MyNumber, DevideQuirksWithLeadingZeros) {
  // The digit-by-digit division looks at text lengths, so leading zeros change the result.
  const std::vector<OpCase> cases = {
      {"00123", "Devide", "5", "0024"},
      {"0123", "Devide", "45", "10"},
      {"07", "Devide", "7", "1"},
      {"5", "Devide", "003", "1"},
  };
  for (const OpCase& c : cases) {
    EXPECT_EQ(Apply(c.value, c.op, c.b), c.expected) << c.value << " / " << c.b;
    EXPECT_EQ(ApplyTextbook(c.value, c.op, c.b), c.expected) << c.value << " / " << c.b;
  }
  // A padded divisor lets one step subtract far more than nine times: the count is a
  // multi-digit text, and it must come out as the step-by-step count does.
  const std::string nines(40, '9');
  for (const char* b : {"00003", "000007", "0000011"}) {
    EXPECT_EQ(Apply(nines, "Devide", b), ApplyTextbook(nines, "Devide", b)) << b;
  }
}

TEST(MyNumber, DevideCorrectsAnOverestimatedQuotientDigit) {
  // Long quotients of dividends just above a multiple of the divisor's leading digits: a
  // quotient digit guessed from the leading digits is one too large and is taken back.
  const std::vector<OpCase> cases = {
      {"909431353214033327241040540000000057000000000000000000123456789", "Devide",
       "997548652265253235999999999", "911666163999999999086093534367367245"},
      {"212808766964558933240877469000000855000000000000000000123456789", "Devide",
       "548925373021428179999999999", "387682510999999999293742775127316209"},
      {"802825478445024208163529540000000685000000000000000000123456789", "Devide",
       "924257810822926404999999999", "868616384999999999060201197155155573"},
      // Short quotients whose leading digits lie close to a whole multiple.
      {"909431353214033327241040540000000057", "Devide", "997548652265253235999999999",
       "911666163"},
      {"99999999999999999999999999999999999999999", "Devide", "99999999999999999999999999999",
       "1000000000000"},
      {"99999999999999999999999999998999999999999", "Devide", "99999999999999999999999999999",
       "999999999999"},
      {"99999999999999999999999999999000000000000", "Devide", "99999999999999999999999999999",
       "1000000000000"},
      // Just below a multiple: the leading digits alone would give one more.
      {"3676063835120716829430390792082135366131635107", "Devide",
       "99389915457843395960744374984617", "36986285964594"},
      {"11751967655486315905988465116", "Devide", "90112776661143097412766", "130413"},
      {"652021384166492946076755242365635140246849177454465", "Devide",
       "7884566306227132776547911551570597771306", "82695909811"},
  };
  for (const OpCase& c : cases) {
    EXPECT_EQ(Apply(c.value, c.op, c.b), c.expected) << c.value << " / " << c.b;
  }
}

TEST(MyNumber, CompareAndItsQuirks) {
  struct Case {
    const char* a;
    const char* b;
    bool greater;
  };
  const std::vector<Case> cases = {
      {"7", "7", false},  {"10", "9", true},   {"9", "10", false},
      {"", "5", false},   {"", "", false},     {"5", "", true},
      {"0", "", false},   {"00", "", true},    {"05", "3", true},
      {"5", "03", false}, {"000", "0", false}, {"123456789123", "123456789122", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MyNumber::Compare(c.a, c.b), c.greater) << c.a << " > " << c.b;
    EXPECT_EQ(TextbookNumber::Compare(c.a, c.b), c.greater) << c.a << " > " << c.b;
    MyNumber a;
    MyNumber b;
    a.Value = c.a;
    b.Value = c.b;
    EXPECT_EQ(a.Compare(c.b), c.greater);
    EXPECT_EQ(a.Compare(b), c.greater);
  }
}

TEST(MyNumber, CheckShowAndHelpers) {
  MyNumber n;
  EXPECT_TRUE(n.Value.empty());
  EXPECT_TRUE(n.Main.empty());
  EXPECT_EQ(n.Sub, 0);

  n.Value = "12345";
  n.Check(3);
  EXPECT_EQ(n.Main, "123");
  EXPECT_EQ(n.Sub, 2);
  n.Value = "12";
  n.Check(3);
  EXPECT_EQ(n.Main, "12");
  EXPECT_EQ(n.Sub, 0);
  n.Value = "";
  n.Check(5);
  EXPECT_EQ(n.Value, "0");
  EXPECT_EQ(n.Main, "12");  // left as they were
  EXPECT_EQ(n.Sub, 0);

  const std::vector<std::pair<std::string, std::string>> shows = {
      {"", ""},
      {"0", "0.00^E0"},
      {"7", "7.00^E0"},
      {"42", "4.20^E1"},
      {"12345", "1.23^E4"},
      {"1999", "1.99^E3"},
      {std::string(10, '5'), "5.55^E9"},  // the exponent's length changes at 10 and 100
      {"1" + std::string(10, '0'), "1.00^E10"},
      {std::string(100, '8'), "8.88^E99"},
      {"3" + std::string(100, '0'), "3.00^E100"},
      {std::string(10001, '9'), "9.99^E10000"},
  };
  for (const auto& [value, shown] : shows) {
    n.Value = value;
    EXPECT_EQ(n.Show(), shown) << value;
    // ShowReads tells the shown text from any other: one character changed, one more, one less.
    EXPECT_TRUE(n.ShowReads(shown)) << value;
    for (size_t k = 0; k < shown.size(); ++k) {
      std::string other = shown;
      other[k] = other[k] == '0' ? '1' : '0';
      EXPECT_FALSE(n.ShowReads(other)) << value << " read as " << other;
    }
    EXPECT_FALSE(n.ShowReads(shown + "0")) << value;
    if (!shown.empty()) {
      EXPECT_FALSE(n.ShowReads(shown.substr(0, shown.size() - 1))) << value;
    }
  }

  EXPECT_EQ(MyNumber::Reverse("1230"), "0321");
  EXPECT_EQ(MyNumber::Reverse(""), "");
  EXPECT_EQ(MyNumber::DontReverseAdd("99", "1"), "001");  // 99 + 1, least significant first
  EXPECT_EQ(MyNumber::DontReverseAdd("1", "99"), "001");
  EXPECT_EQ(MyNumber::DontReverseAdd("", ""), "");
  EXPECT_EQ(MyNumber::DontReverseAdd("", "21"), "21");
  EXPECT_EQ(MyNumber::CountDotDigit("1.500").s, "1500");
  EXPECT_EQ(MyNumber::CountDotDigit("1.500").i, 3);
  EXPECT_EQ(MyNumber::CountDotDigit("190").i, 0);
  EXPECT_EQ(MyNumber::CountDotDigit("190.").i, 0);
  EXPECT_EQ(MyNumber::CountDotDigit(".25").i, 2);
}

TEST(MyNumber, OperandMayBeTheValueItself) {
  MyNumber n;
  n.Value = "123456789123456789";
  n.Add(n.Value);
  EXPECT_EQ(n.Value, "246913578246913578");
  n.Multiple(n.Value);
  EXPECT_EQ(n.Value, "60966315122694714062490483000762084");
  n.Devide(n.Value);
  EXPECT_EQ(n.Value, "1");
  n.Minus(n.Value);
  EXPECT_EQ(n.Value, "0");
}

TEST(MyNumber, ResultsReuseTheValueText) {
  MyNumber n;
  n.Value = std::string(2000, '7');
  n.Value.reserve(4000);
  const char* buffer = n.Value.data();
  n.Add(std::string(1500, '3'));
  n.Minus("99999");
  n.Multiple("190");
  n.Devide("7");
  n.Multiple("1.117");
  EXPECT_EQ(n.Value.data(), buffer);
}

// ---- Differential tests ----

#if SB_HAVE_GMP
class Gmp {
 public:
  Gmp() { mpz_init(z_); }
  explicit Gmp(const std::string& digits) {
    mpz_init(z_);
    if (!digits.empty()) mpz_set_str(z_, digits.c_str(), 10);
  }
  ~Gmp() { mpz_clear(z_); }
  Gmp(const Gmp&) = delete;
  Gmp& operator=(const Gmp&) = delete;
  mpz_ptr get() { return z_; }
  std::string str() const {
    std::vector<char> buf(mpz_sizeinbase(z_, 10) + 2);
    mpz_get_str(buf.data(), 10, z_);
    return buf.data();
  }

 private:
  mpz_t z_;
};

#endif

class Digits {
 public:
  explicit Digits(uint64_t seed) : rng_(seed) {}

  // Drawn from the engine's own output (the standard fixes it, unlike the distributions'), so
  // every C++ library tests the same texts.
  size_t Length(size_t lo, size_t hi) { return lo + static_cast<size_t>(rng_() % (hi - lo + 1)); }

  // A digit text of n characters; often made only of 0s and 9s to reach long carries.
  std::string Text(size_t n, bool clean) {
    std::string s(n, '0');
    bool extremes = Length(0, 3) == 0;
    for (char& c : s) {
      int d = static_cast<int>(Length(0, 9));
      if (extremes) d = d < 5 ? 0 : 9;
      c = static_cast<char>('0' + d);
    }
    if (clean && n > 1 && s[0] == '0') s[0] = static_cast<char>('1' + Length(0, 8));
    return s;
  }

  // Digits with up to four of them after a point.
  std::string Factor(size_t n, size_t decimals) {
    std::string s = Text(n, true);
    if (decimals > 0 && decimals <= s.size()) s.insert(s.size() - decimals, ".");
    return s;
  }

 private:
  std::mt19937_64 rng_;
};

#if SB_HAVE_GMP
TEST(MyNumber, AgreesWithGmpOnRandomNumbers) {
  Digits gen(20240611);
  for (int round = 0; round < 4000; ++round) {
    std::string a = gen.Text(gen.Length(1, 200), true);
    std::string b = gen.Text(gen.Length(1, 200), true);
    Gmp za(a);
    Gmp zb(b);
    Gmp r;

    mpz_add(r.get(), za.get(), zb.get());
    ASSERT_EQ(Apply(a, "Add", b), r.str()) << a << " + " << b;

    mpz_sub(r.get(), za.get(), zb.get());
    if (mpz_sgn(r.get()) < 0) mpz_set_ui(r.get(), 0);
    ASSERT_EQ(Apply(a, "Minus", b), r.str()) << a << " - " << b;

    ASSERT_EQ(MyNumber::Compare(a, b), mpz_cmp(za.get(), zb.get()) > 0) << a << " > " << b;

    // Divisors of every length, up to the dividend's and a bit beyond.
    std::string d = gen.Text(gen.Length(1, a.size() + 2), true);
    Gmp zd(d);
    if (mpz_sgn(zd.get()) != 0) {
      mpz_tdiv_q(r.get(), za.get(), zd.get());
      ASSERT_EQ(Apply(a, "Devide", d), r.str()) << a << " / " << d;
    }

    // Factor with 0 to 4 decimals; sometimes the value carries a point too.
    size_t decimals = gen.Length(0, 4);
    std::string f = gen.Factor(gen.Length(std::max<size_t>(decimals, 1), 30), decimals);
    if (round % 3 == 0) f = gen.Factor(gen.Length(std::max<size_t>(decimals, 1), 200), decimals);
    std::string value = a;
    size_t valueDecimals = round % 5 == 0 ? std::min<size_t>(gen.Length(1, 3), a.size()) : 0;
    if (valueDecimals > 0) value.insert(value.size() - valueDecimals, ".");
    StrInt fd = MyNumber::CountDotDigit(f);
    Gmp zf(fd.s);
    mpz_mul(r.get(), za.get(), zf.get());
    Gmp scale;
    mpz_ui_pow_ui(scale.get(), 10, static_cast<unsigned long>(fd.i) + valueDecimals);
    mpz_tdiv_q(r.get(), r.get(), scale.get());
    ASSERT_EQ(Apply(value, "Multiple", f), r.str()) << value << " x " << f;
  }
}

// The paths for a short operand work in chunks of 8 and 16 digits with a head of the rest:
// every value length up to 100, and lengths either side of the long paths' boundaries, against
// the factors, divisors and addends the game and the benchmarks use and the edges of each path.
TEST(MyNumber, AgreesWithGmpOnShortOperandsAtEveryChunkBoundary) {
  Digits gen(8);
  std::vector<size_t> lengths;
  for (size_t n = 1; n <= 100; ++n) lengths.push_back(n);
  for (size_t n : {127, 128, 129, 159, 160, 161, 999, 1000, 1001, 1007, 1008, 1009, 1016, 1017})
    lengths.push_back(n);
  const char* factors[] = {"2",    "9",        "190",       "1.117",      "1.850",     "0.5",
                           "3.33", "23.33333", "999999999", "99999999.9", "123456789", "1000"};
  const char* divisors[] = {"2", "7", "9", "10", "99", "190", "922", "923", "999", "1000", "65537",
                            "99999999", "100000000", "123456789", "999999999",
                            // quotients from the leading digits of both
                            "1234567890", "98765432109876543", "1000000000000000000",
                            "9999999999999999999", "31415926535897932384626"};
  for (size_t n : lengths) {
    for (int round = 0; round < 3; ++round) {
      const std::string a = gen.Text(n, true);
      Gmp za(a);
      Gmp r;
      for (const char* f : factors) {
        const StrInt fd = MyNumber::CountDotDigit(f);
        Gmp zf(fd.s);
        Gmp scale;
        mpz_ui_pow_ui(scale.get(), 10, static_cast<unsigned long>(fd.i));
        mpz_mul(r.get(), za.get(), zf.get());
        mpz_tdiv_q(r.get(), r.get(), scale.get());
        ASSERT_EQ(Apply(a, "Multiple", f), r.str()) << a << " x " << f;
      }
      for (const char* d : divisors) {
        Gmp zd(d);
        mpz_tdiv_q(r.get(), za.get(), zd.get());
        ASSERT_EQ(Apply(a, "Devide", d), r.str()) << a << " / " << d;
      }
      // Sums and differences with the other operand as long, a little shorter or much shorter.
      for (size_t m : {n, n > 1 ? n - 1 : n, n > 7 ? n - 7 : 1, n > 9 ? n - 9 : 1, size_t{1}}) {
        const std::string b = gen.Text(m, true);
        Gmp zb(b);
        mpz_add(r.get(), za.get(), zb.get());
        ASSERT_EQ(Apply(a, "Add", b), r.str()) << a << " + " << b;
        ASSERT_EQ(Apply(b, "Add", a), r.str()) << b << " + " << a;
        mpz_sub(r.get(), za.get(), zb.get());
        if (mpz_sgn(r.get()) < 0) mpz_set_ui(r.get(), 0);
        ASSERT_EQ(Apply(a, "Minus", b), r.str()) << a << " - " << b;
        ASSERT_EQ(MyNumber::Compare(a, b), mpz_sgn(r.get()) > 0) << a << " > " << b;
      }
    }
  }
}

TEST(MyNumber, AgreesWithGmpOnLongNumbers) {
  Digits gen(77);
  for (int round = 0; round < 40; ++round) {
    std::string a = gen.Text(gen.Length(1000, 3000), true);
    std::string d = gen.Text(gen.Length(1, a.size()), true);
    Gmp za(a);
    Gmp zd(d);
    Gmp r;
    if (mpz_sgn(zd.get()) == 0) continue;
    mpz_tdiv_q(r.get(), za.get(), zd.get());
    ASSERT_EQ(Apply(a, "Devide", d), r.str()) << a.size() << " / " << d.size();
    mpz_mul(r.get(), za.get(), zd.get());
    ASSERT_EQ(Apply(a, "Multiple", d), r.str());
  }
}

// A long product works out each chunk of eight digits on its own and adds the carry of the
// chunk after it last; that sum seldom reaches 10^8. Here it does, and the carry then runs on
// through a line of chunks that become 10^8 - 1: 33333333 x 3 takes the carry of 50000000 x 3
// (11111111 x 9 that of 20000000 x 9), with that line ending at every place of a step, and
// running into the digits before the steps.
TEST(MyNumber, AgreesWithGmpWhereProductChunksCarryOn) {
  const struct {
    const char* factor;
    const char* line;
    const char* carries;
  } cases[] = {{"3", "33333333", "50000000"},
               {"0.3", "33333333", "50000000"},
               {"9", "11111111", "20000000"}};
  // Fronts that put the texts among the products of up to 80 digits and above them.
  const std::string fronts[] = {"9182736", "91827364554637",
                                "918273645546372819" + std::string(80, '4')};
  for (const std::string& front : fronts) {
    for (const auto& c : cases) {
      const StrInt fd = MyNumber::CountDotDigit(c.factor);
      Gmp zf(fd.s);
      Gmp scale;
      mpz_ui_pow_ui(scale.get(), 10, static_cast<unsigned long>(fd.i));
      for (size_t run = 1; run <= 9; ++run) {
        for (size_t after = 0; after < 8; ++after) {
          std::string a = front;
          for (size_t k = 0; k < run; ++k) a += c.line;
          a += c.carries;
          a += std::string(8 * after, '0');
          Gmp za(a);
          Gmp r;
          mpz_mul(r.get(), za.get(), zf.get());
          mpz_tdiv_q(r.get(), r.get(), scale.get());
          ASSERT_EQ(Apply(a, "Multiple", c.factor), r.str()) << a << " x " << c.factor;
        }
      }
    }
  }
}

// Sums and differences take 32 columns a step where they can, each step's carries found from
// the columns that make one and those that pass one on: carries and borrows that run through
// whole steps and stop at every place of one.
TEST(MyNumber, AgreesWithGmpOnCarriesThroughWholeSteps) {
  for (size_t n : {31, 32, 33, 40, 63, 64, 65, 70, 96, 100}) {
    for (size_t stop = 0; stop < n; ++stop) {
      // Columns of 9 (4 + 5) and of 0 (5 - 5) everywhere but one that makes a carry or borrow
      // (4 + 6, 5 - 6) at the end, and one that takes it in (4 + 4 ends the run of 9s).
      std::string a(n, '4');
      std::string b(n - 1, '5');
      b += '6';
      b[stop] = '4';
      std::string c(n, '5');
      c[0] = '6';
      std::string d(n - 1, '5');
      d += '6';
      d[stop] = '4';
      for (const auto& [x, y] : {std::pair{a, b}, std::pair{c, d}}) {
        Gmp zx(x);
        Gmp zy(y);
        Gmp r;
        mpz_add(r.get(), zx.get(), zy.get());
        ASSERT_EQ(Apply(x, "Add", y), r.str()) << x << " + " << y;
        mpz_sub(r.get(), zx.get(), zy.get());
        if (mpz_sgn(r.get()) < 0) mpz_set_ui(r.get(), 0);
        ASSERT_EQ(Apply(x, "Minus", y), r.str()) << x << " - " << y;
      }
    }
  }
}

// A value of up to 32 digits under a divisor of 10 to 19 digits gives its quotient in one
// division while the quotient fits in 64 bits: values either side of that limit (d x 2^64) and
// either side of the divisor itself.
TEST(MyNumber, AgreesWithGmpOnQuotientsAroundSixtyFourBits) {
  for (const char* d : {"1000000000", "1234567890123", "5421010862427", "9999999999999999999"}) {
    Gmp zd(d);
    Gmp limit;
    mpz_mul_2exp(limit.get(), zd.get(), 64);
    std::vector<std::string> values;
    for (long delta : {-2L, -1L, 0L, 1L}) {
      Gmp v;
      mpz_set_si(v.get(), delta);
      mpz_add(v.get(), v.get(), limit.get());
      values.push_back(v.str());
      mpz_set_si(v.get(), delta);
      mpz_add(v.get(), v.get(), zd.get());
      values.push_back(v.str());
    }
    for (const std::string& v : values) {
      Gmp zv(v);
      Gmp r;
      mpz_tdiv_q(r.get(), zv.get(), zd.get());
      ASSERT_EQ(Apply(v, "Devide", d), r.str()) << v << " / " << d;
    }
  }
}

#endif

TEST(MyNumber, DevideLeavesAValueWithACharacterOtherThanADigitUnchanged) {
  // Values read whole as their last sixteen digits and the ones before them, and long divisors:
  // the character is tried at every place of each.
  for (size_t n : {10, 17, 20, 23, 24, 25, 31, 32}) {
    for (size_t k = 0; k < n; ++k) {
      std::string v(n, '7');
      v[k] = "/:x."[k % 4];
      ASSERT_EQ(Apply(v, "Devide", "1234567890"), v) << v;
    }
  }
  for (size_t k = 0; k < 18; ++k) {
    std::string b(18, '3');
    b[k] = "/:x."[k % 4];
    ASSERT_EQ(Apply("98765432109876543210", "Devide", b), "98765432109876543210") << b;
  }
}

TEST(MyNumber, MultipleDevideIsMultipleThenDevide) {
  // The ratio step must give exactly what the two calls give, also where the leading digits
  // sit on a whole quotient (v x m a multiple of c, or just beside one) and on odd texts.
  auto twoSteps = [](const std::string& v, const std::string& b, const std::string& c) {
    MyNumber n;
    n.Value = v;
    n.Multiple(b);
    n.Devide(c);
    return n.Value;
  };
  auto oneStep = [](const std::string& v, const std::string& b, const std::string& c) {
    MyNumber n;
    n.Value = v;
    n.MultipleDevide(b, c);
    return n.Value;
  };
  const std::string big = "98888888888888888888888888888888888888888888888888888888888888888888";
  struct Case {
    std::string v, b, c;
  };
  std::vector<Case> cases = {
      {"50", "190", "100"},  // 95
      {"1", "1000", "3"},
      {big, "190", big},  // exactly 190
      {big, "190", big + "1"},
      {"5000000000000000000000000000000000000000", "1000",
       "1000000000000000000000000000000000000000"},
      {"4999999999999999999999999999999999999999", "1000",
       "1000000000000000000000000000000000000000"},
      {"5000000000000000000000000000000000000001", "1000",
       "1000000000000000000000000000000000000000"},
      {"0", "190", "7"},
      {"", "190", "7"},
      {"12", "", "7"},
      {"12", "190", ""},
      {"12", "190", "0"},
      {"12", "190", "000"},
      {"0012", "190", "7"},
      {"12", "190", "007"},
      {"12.5", "190", "7"},
      {"125", "1.5", "7"},
      {"125", "19x", "7"},
      {"125", "190", "7x"},
      {"3", "190", "999999999999999999999999999999999999999999999"},
  };
  Digits gen(99);
  // Ratios a hair either side of a whole number, decided only by digits far past the first
  // sixteen: v = c x k and its neighbours.
  for (size_t length : {17, 25, 40, 70}) {
    const std::string c = gen.Text(length, true);
    for (const char* k : {"1", "3", "95", "189"}) {
      MyNumber v;
      v.Value = c;
      v.Multiple(k);
      const std::string exact = v.Value;
      v.Add("1");
      const std::string above = v.Value;
      v.Value = exact;
      v.Minus("1");
      for (const char* factor : {"1", "190", "1000", "1.850"}) {
        cases.push_back({exact, factor, c});
        cases.push_back({above, factor, c});
        cases.push_back({v.Value, factor, c});
      }
    }
  }
  for (int round = 0; round < 3000; ++round) {
    const std::string c = gen.Text(gen.Length(1, 90), true);
    std::string v = gen.Text(gen.Length(1, 90), true);
    if (round % 2 == 0) v = MyNumber::Compare(v, c) ? c : v;  // a share of the bar, at most 1
    const char* factors[] = {"190", "1000", "1.850", "3", "0.5"};
    cases.push_back({v, factors[round % 5], c});
  }
  // ShortRatio, wherever it answers for a whole factor, gives the same number; and it answers
  // for plain ratios a bar reads.
  auto wholeFactor = [](const std::string& b, uint32_t& m) {
    if (b.empty() || b.size() > 9) return false;
    m = 0;
    for (char ch : b) {
      if (ch < '0' || ch > '9') return false;
      m = m * 10 + static_cast<uint32_t>(ch - '0');
    }
    return true;
  };
  for (const Case& k : cases) {
    const std::string expected = twoSteps(k.v, k.b, k.c);
    EXPECT_EQ(oneStep(k.v, k.b, k.c), expected) << k.v << " x " << k.b << " / " << k.c;
    uint32_t m = 0;
    uint64_t q = 0;
    if (wholeFactor(k.b, m) && MyNumber::ShortRatio(k.v, m, k.c, q)) {
      EXPECT_EQ(std::to_string(q), expected) << k.v << " x " << m << " / " << k.c;
    }
  }
  uint64_t q = 7;
  EXPECT_TRUE(MyNumber::ShortRatio("50", 190, "100", q));
  EXPECT_EQ(q, 95u);
  EXPECT_TRUE(MyNumber::ShortRatio(big.substr(0, 60), 190, big, q));
  EXPECT_EQ(q, 0u);
  EXPECT_FALSE(MyNumber::ShortRatio("12", 0, "7", q)) << "a zero factor is left to the two steps";
  EXPECT_FALSE(MyNumber::ShortRatio("12", 1000000000, "7", q)) << "ten digits";
  MyNumber n;
  n.Value = "123456";
  n.MultipleDevide("190", n.Value);  // the divisor is the value itself
  EXPECT_EQ(n.Value, "190");
}

// A character other than a digit leaves the value as it was, wherever it sits in a long value
// (the check reads long texts in blocks of 32 and 64, the last block overlapping the others).
TEST(MyNumber, LongValueWithOneBadCharacterIsLeftAsItWas) {
  Digits gen(31);
  for (size_t n : {128, 129, 160, 191, 1000, 1001}) {
    const std::string clean = gen.Text(n, true);
    for (size_t at : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{63}, size_t{64},
                      size_t{95}, n / 2, n - 33, n - 32, n - 31, n - 1}) {
      for (char bad : {'/', ':', '\xB5'}) {
        std::string a = clean;
        a[at] = bad;
        for (const char* f : {"190", "1.117"})
          EXPECT_EQ(Apply(a, "Multiple", f), a) << n << " " << at << " x " << f;
        EXPECT_EQ(Apply(a, "Devide", "7"), a) << n << " " << at;
      }
    }
  }
}

TEST(MyNumber, AgreesWithTheDigitByDigitStepsOnOddTexts) {
  // Leading zeros and empty texts, which only the step-by-step definition pins down.
  Digits gen(5);
  const char* ops[] = {"Add", "Minus", "Multiple", "Devide"};
  for (int round = 0; round < 1200; ++round) {
    std::string a = gen.Text(gen.Length(0, 40), false);
    std::string b = gen.Text(gen.Length(0, 25), false);
    for (const char* op : ops) {
      std::string operand = b;
      if (std::string(op) == "Multiple" && round % 2 == 0) {
        size_t decimals = gen.Length(0, 4);
        if (decimals <= operand.size()) operand.insert(operand.size() - decimals, ".");
      }
      ASSERT_EQ(Apply(a, op, operand), ApplyTextbook(a, op, operand))
          << "'" << a << "' " << op << " '" << operand << "'";
    }
    ASSERT_EQ(MyNumber::Compare(a, b), TextbookNumber::Compare(a, b)) << a << " > " << b;
    std::string ra = MyNumber::Reverse(a);
    std::string rb = MyNumber::Reverse(b);
    ASSERT_EQ(MyNumber::DontReverseAdd(ra, rb), TextbookNumber::DontReverseAdd(ra, rb));

    MyNumber n;
    TextbookNumber t;
    n.Value = t.Value = a;
    int digit = static_cast<int>(gen.Length(0, 8));
    n.Check(digit);
    t.Check(digit);
    ASSERT_EQ(n.Value, t.Value);
    ASSERT_EQ(n.Main, t.Main);
    ASSERT_EQ(n.Sub, t.Sub);
    ASSERT_EQ(n.Show(), t.Show());
  }
}

}  // namespace
