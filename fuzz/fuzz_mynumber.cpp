// MyNumber on arbitrary digit texts, checked two ways: against GMP wherever the result is the
// exact arithmetic (operands without leading zeros; every product), and against the
// digit-by-digit reference for every text, leading zeros and empty texts included.
//
// Input: [op] [split lo] [split hi] [bytes...]; the bytes become the two operands, a before
// the split and b after it, each byte one digit (a point for products, one at most).
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bignum/MyNumber.h"
#include "bignum/TextbookNumber.h"

namespace {

enum Op : uint8_t {
  kAdd,
  kMinus,
  kMultiple,
  kDevide,
  kCompare,
  kDontReverseAdd,
  kCheckShow,
  kAliased,
  kBadCharacter,
  kOpCount
};

// The digit-by-digit quotient subtracts the divisor once per unit of each quotient digit; a
// divisor with z leading zeros makes the first digit up to 10^(z + 1) subtractions (the same
// in MyNumber, which keeps that algorithm for such texts). Keep those cases small.
constexpr size_t kReferenceDivideDigits = 1500;
bool QuickDivision(const std::string& a, const std::string& b) {
  const size_t zeros = b.find_first_not_of('0');
  return a.size() <= kReferenceDivideDigits && b.size() <= kReferenceDivideDigits &&
         (zeros == std::string::npos || zeros <= 2);
}

[[noreturn]] void Fail(const char* what, const std::string& a, const std::string& b,
                       const std::string& got, const std::string& want) {
  std::fprintf(stderr, "%s mismatch\n a=\"%s\"\n b=\"%s\"\n got =\"%s\"\n want=\"%s\"\n", what,
               a.c_str(), b.c_str(), got.c_str(), want.c_str());
  std::abort();
}

void Expect(const char* what, const std::string& a, const std::string& b, const std::string& got,
            const std::string& want) {
  if (got != want) Fail(what, a, b, got, want);
}

bool Clean(const std::string& s) {
  return !s.empty() && (s.size() == 1 || s[0] != '0');
}

class Z {
 public:
  Z() { mpz_init(v); }
  explicit Z(const std::string& digits) {
    mpz_init(v);
    if (!digits.empty()) mpz_set_str(v, digits.c_str(), 10);
  }
  ~Z() { mpz_clear(v); }
  Z(const Z&) = delete;
  Z& operator=(const Z&) = delete;
  std::string Text() const {
    std::string s(mpz_sizeinbase(v, 10) + 2, '\0');
    mpz_get_str(s.data(), 10, v);
    s.resize(std::char_traits<char>::length(s.c_str()));
    return s;
  }
  mpz_t v;
};

// The digits of a factor and how many followed its point.
std::string Digits(const std::string& s, size_t& decimals) {
  std::string out;
  decimals = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '.')
      decimals = s.size() - 1 - k;
    else
      out += s[k];
  }
  return out;
}

void CheckProduct(const std::string& a, const std::string& b) {
  MyNumber n;
  n.Value = a;
  n.Multiple(b);
  std::string want = "0";
  if (!a.empty() && !b.empty()) {
    size_t da = 0, db = 0;
    Z x(Digits(a, da)), y(Digits(b, db)), p, scale;
    mpz_mul(p.v, x.v, y.v);
    mpz_ui_pow_ui(scale.v, 10, da + db);
    mpz_fdiv_q(p.v, p.v, scale.v);
    want = p.Text();
  }
  Expect("Multiple/GMP", a, b, n.Value, want);
  TextbookNumber t;
  t.Value = a;
  t.Multiple(b);
  Expect("Multiple/reference", a, b, n.Value, t.Value);
  // The ratio step gives what Multiple then Devide give, here by a's own digits.
  size_t da = 0;
  const std::string c = Digits(a, da);
  MyNumber r;
  MyNumber s;
  r.Value = s.Value = a;
  r.MultipleDevide(b, c);
  s.Multiple(b);
  s.Devide(c);
  Expect("MultipleDevide", a, b, r.Value, s.Value);
  // The same ratio read as a number, for a whole factor, wherever it answers.
  if (!b.empty() && b.size() <= 9 && b.find('.') == std::string::npos) {
    uint64_t q = 0;
    if (MyNumber::ShortRatio(a, static_cast<uint32_t>(std::stoul(b)), c, q)) {
      Expect("ShortRatio", a, b, std::to_string(q), s.Value);
    }
  }
}

void CheckExact(Op op, const std::string& a, const std::string& b) {
  Z x(a), y(b), r;
  MyNumber n;
  n.Value = a;
  switch (op) {
    case kAdd:
      n.Add(b);
      mpz_add(r.v, x.v, y.v);
      return Expect("Add/GMP", a, b, n.Value, r.Text());
    case kMinus:
      n.Minus(b);
      if (mpz_cmp(x.v, y.v) > 0) mpz_sub(r.v, x.v, y.v);
      return Expect("Minus/GMP", a, b, n.Value, r.Text());
    case kDevide:
      n.Devide(b);
      if (mpz_sgn(y.v) == 0) return Expect("Devide by zero", a, b, n.Value, a);
      mpz_fdiv_q(r.v, x.v, y.v);
      return Expect("Devide/GMP", a, b, n.Value, r.Text());
    case kCompare: {
      const bool want = mpz_cmp(x.v, y.v) > 0;
      MyNumber m;
      m.Value = b;
      if (MyNumber::Compare(a, b) != want || n.Compare(b) != want || n.Compare(m) != want)
        Fail("Compare/GMP", a, b, want ? "false" : "true", want ? "true" : "false");
      return;
    }
    default:
      return;
  }
}

void CheckAgainstReference(Op op, const std::string& a, const std::string& b, uint8_t extra) {
  MyNumber n;
  TextbookNumber t;
  n.Value = t.Value = a;
  switch (op) {
    case kAdd:
      n.Add(b);
      t.Add(b);
      return Expect("Add/reference", a, b, n.Value, t.Value);
    case kMinus:
      n.Minus(b);
      t.Minus(b);
      return Expect("Minus/reference", a, b, n.Value, t.Value);
    case kDevide:
      if (!QuickDivision(a, b)) return;
      n.Devide(b);
      t.Devide(b);
      return Expect("Devide/reference", a, b, n.Value, t.Value);
    case kCompare:
      if (MyNumber::Compare(a, b) != TextbookNumber::Compare(a, b))
        Fail("Compare/reference", a, b, "", "");
      return;
    case kDontReverseAdd:
      return Expect("DontReverseAdd", a, b, MyNumber::DontReverseAdd(a, b),
                    TextbookNumber::DontReverseAdd(a, b));
    case kCheckShow: {
      const int32_t digit = static_cast<int32_t>(extra) - 16;
      n.Check(digit);
      t.Check(digit);
      Expect("Check.Value", a, b, n.Value, t.Value);
      Expect("Check.Main", a, b, n.Main, t.Main);
      Expect("Check.Sub", a, b, std::to_string(n.Sub), std::to_string(t.Sub));
      n.Value = t.Value = a;
      Expect("Show", a, b, n.Show(), t.Show());
      if (!n.ShowReads(t.Show()) || n.ShowReads(b) != (b == t.Show()))
        Fail("ShowReads", a, b, n.Show(), t.Show());
      Expect("Reverse", a, b, MyNumber::Reverse(a), TextbookNumber::Reverse(a));
      const StrInt c = MyNumber::CountDotDigit(b), d = TextbookNumber::CountDotDigit(b);
      Expect("CountDotDigit", b, "", c.s + "/" + std::to_string(c.i),
             d.s + "/" + std::to_string(d.i));
      return;
    }
    default:
      return;
  }
}

// The operand is Value itself, or a piece of it.
void CheckAliased(const std::string& a, uint8_t extra) {
  if (a.empty()) return;
  const size_t from = extra % a.size();
  const std::string piece = a.substr(from);
  const int which = extra / 64;  // 0 Add, 1 Minus, 2 Multiple, 3 Devide
  if (which == 3 && !QuickDivision(a, piece)) return;
  MyNumber n;
  TextbookNumber t;
  n.Value = t.Value = a;
  const std::string_view view = std::string_view(n.Value).substr(from);
  switch (which) {
    case 0:
      n.Add(view);
      t.Add(piece);
      break;
    case 1:
      n.Minus(view);
      t.Minus(piece);
      break;
    case 2:
      n.Multiple(view);
      t.Multiple(piece);
      break;
    default:
      n.Devide(view);
      t.Devide(piece);
      break;
  }
  Expect("aliased operand", a, piece, n.Value, t.Value);
}

// A character outside the digits in a factor or divisor leaves Value as it was.
void CheckBadCharacter(std::string a, std::string b, uint8_t extra) {
  if (a.empty() || b.empty()) return;
  const char bad = "-+ eEx/\x80:"[extra % 9];
  b[extra % b.size()] = bad;
  MyNumber n;
  n.Value = a;
  if (extra & 1) {
    n.Multiple(b);
    Expect("Multiple with a bad character", a, b, n.Value, a);
  } else if (b.find_first_not_of('0') != std::string::npos) {
    n.Devide(b);
    Expect("Devide with a bad character", a, b, n.Value, a);
  }
}

// Operand text from fuzz bytes: a digit per byte, or (for products) a point, one at most.
std::string Operand(const uint8_t* p, size_t n, bool point) {
  std::string s;
  s.reserve(n);
  bool hasPoint = false;
  for (size_t k = 0; k < n; ++k) {
    const int v = p[k] % (point ? 11 : 10);
    if (v == 10) {
      if (hasPoint) continue;
      hasPoint = true;
      s += '.';
    } else {
      s += static_cast<char>('0' + v);
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const Op op = static_cast<Op>(data[0] % kOpCount);
  const uint8_t extra = static_cast<uint8_t>(data[0] / kOpCount + data[1] * 7);
  const size_t rest = size - 3;
  const size_t split = (data[1] | (size_t{data[2]} << 8)) % (rest + 1);
  const uint8_t* bytes = data + 3;
  const bool product = op == kMultiple;
  const std::string a = Operand(bytes, split, product);
  const std::string b = Operand(bytes + split, rest - split, product || op == kCheckShow);

  switch (op) {
    case kMultiple:
      CheckProduct(a, b);
      break;
    case kAliased:
      CheckAliased(a, extra);
      break;
    case kBadCharacter:
      CheckBadCharacter(a, b, extra);
      break;
    default:
      if (Clean(a) && Clean(b)) CheckExact(op, a, b);
      CheckAgainstReference(op, a, b, extra);
      break;
  }
  return 0;
}
