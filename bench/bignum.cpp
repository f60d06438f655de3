// MyNumber beside GMP doing the same work with decimal text in and out (mpz_set_str, the
// operation, mpz_get_str), and beside the digit-by-digit steps (reversals, repeated
// subtraction) as the baseline. Names: <Operation>/<implementation>/<digits>.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bignum/MyNumber.h"
#include "bignum/TextbookNumber.h"

namespace {

std::string RandomDigits(std::mt19937_64& rng, size_t n, char first) {
  std::string s(n, '0');
  for (char& c : s) c = static_cast<char>('0' + rng() % 10);
  s[0] = first;
  return s;
}

struct Operands {
  std::string a;        // the value
  std::string b;        // same length, smaller
  std::string shorter;  // two digits shorter
};

Operands MakeOperands(size_t digits) {
  std::mt19937_64 rng(digits);
  return {RandomDigits(rng, digits, '9'), RandomDigits(rng, digits, '4'),
          RandomDigits(rng, digits - 2, '3')};
}

// GMP with text in and out: the numbers are parsed and the result printed every time.
class GmpText {
 public:
  GmpText() {
    mpz_init(a_);
    mpz_init(b_);
    mpz_init(r_);
  }
  ~GmpText() {
    mpz_clear(a_);
    mpz_clear(b_);
    mpz_clear(r_);
  }
  GmpText(const GmpText&) = delete;
  GmpText& operator=(const GmpText&) = delete;

  void Parse(const std::string& a, const std::string& b) {
    mpz_set_str(a_, a.c_str(), 10);
    mpz_set_str(b_, b.c_str(), 10);
  }
  const char* Print() {
    out_.resize(mpz_sizeinbase(r_, 10) + 2);
    return mpz_get_str(out_.data(), 10, r_);
  }
  mpz_ptr a() { return a_; }
  mpz_ptr b() { return b_; }
  mpz_ptr r() { return r_; }

 private:
  mpz_t a_, b_, r_;
  std::vector<char> out_;
};

using Setup = std::function<void(benchmark::State&, const Operands&)>;

void Register(const std::string& name, const Setup& body, bool withLargest = true) {
  for (size_t digits : {20, 70, 1000, 10000}) {
    if (digits == 10000 && !withLargest) continue;
    Operands ops = MakeOperands(digits);
    benchmark::RegisterBenchmark((name + "/" + std::to_string(digits)).c_str(),
                                 [body, ops](benchmark::State& st) { body(st, ops); });
  }
}

// Value = a; Value op b, for one number type.
template <typename Number, typename Op>
void RunNumber(benchmark::State& st, const std::string& a, Op op) {
  Number n;
  for (auto _ : st) {
    n.Value = a;
    op(n);
    benchmark::DoNotOptimize(n.Value.data());
  }
}

template <typename Number>
void RegisterNumber(const std::string& impl, bool slow) {
  Register("Add/" + impl, [](benchmark::State& st, const Operands& o) {
    RunNumber<Number>(st, o.a, [&](Number& n) { n.Add(o.b); });
  });
  Register("Minus/" + impl, [](benchmark::State& st, const Operands& o) {
    RunNumber<Number>(st, o.a, [&](Number& n) { n.Minus(o.b); });
  });
  Register("Compare/" + impl, [](benchmark::State& st, const Operands& o) {
    Number n;
    n.Value = o.a;
    for (auto _ : st) benchmark::DoNotOptimize(n.Compare(o.b));
  });
  for (const char* f : {"1.117", "190", "1000"}) {
    std::string factor = f;
    Register(
        "Multiple_" + factor + "/" + impl,
        [factor](benchmark::State& st, const Operands& o) {
          RunNumber<Number>(st, o.a, [&](Number& n) { n.Multiple(factor); });
        },
        !slow);
  }
  Register(
      "Devide_shorter/" + impl,
      [](benchmark::State& st, const Operands& o) {
        RunNumber<Number>(st, o.a, [&](Number& n) { n.Devide(o.shorter); });
      },
      true);
  Register(
      "Devide_7/" + impl,
      [](benchmark::State& st, const Operands& o) {
        RunNumber<Number>(st, o.a, [&](Number& n) { n.Devide("7"); });
      },
      true);
  Register("Show/" + impl, [](benchmark::State& st, const Operands& o) {
    Number n;
    n.Value = o.a;
    for (auto _ : st) {
      std::string s = n.Show();
      benchmark::DoNotOptimize(s.data());
    }
  });
}

void RegisterGmp() {
  const std::string impl = "GMP";
  Register("Add/" + impl, [](benchmark::State& st, const Operands& o) {
    GmpText g;
    for (auto _ : st) {
      g.Parse(o.a, o.b);
      mpz_add(g.r(), g.a(), g.b());
      benchmark::DoNotOptimize(g.Print());
    }
  });
  Register("Minus/" + impl, [](benchmark::State& st, const Operands& o) {
    GmpText g;
    for (auto _ : st) {
      g.Parse(o.a, o.b);
      mpz_sub(g.r(), g.a(), g.b());
      if (mpz_sgn(g.r()) < 0) mpz_set_ui(g.r(), 0);
      benchmark::DoNotOptimize(g.Print());
    }
  });
  Register("Compare/" + impl, [](benchmark::State& st, const Operands& o) {
    GmpText g;
    for (auto _ : st) {
      g.Parse(o.a, o.b);
      benchmark::DoNotOptimize(mpz_cmp(g.a(), g.b()) > 0);
    }
  });
  for (const char* f : {"1.117", "190", "1000"}) {
    StrInt parts = MyNumber::CountDotDigit(f);
    Register("Multiple_" + std::string(f) + "/" + impl,
             [parts](benchmark::State& st, const Operands& o) {
               GmpText g;
               mpz_t scale;
               mpz_init(scale);
               mpz_ui_pow_ui(scale, 10, static_cast<unsigned long>(parts.i));
               for (auto _ : st) {
                 g.Parse(o.a, parts.s);
                 mpz_mul(g.r(), g.a(), g.b());
                 mpz_tdiv_q(g.r(), g.r(), scale);
                 benchmark::DoNotOptimize(g.Print());
               }
               mpz_clear(scale);
             });
  }
  Register("Devide_shorter/" + impl, [](benchmark::State& st, const Operands& o) {
    GmpText g;
    for (auto _ : st) {
      g.Parse(o.a, o.shorter);
      mpz_tdiv_q(g.r(), g.a(), g.b());
      benchmark::DoNotOptimize(g.Print());
    }
  });
  Register("Devide_7/" + impl, [](benchmark::State& st, const Operands& o) {
    GmpText g;
    for (auto _ : st) {
      g.Parse(o.a, "7");
      mpz_tdiv_q(g.r(), g.a(), g.b());
      benchmark::DoNotOptimize(g.Print());
    }
  });
  Register("Show/" + impl, [](benchmark::State& st, const Operands& o) {
    GmpText g;
    for (auto _ : st) {
      mpz_set_str(g.a(), o.a.c_str(), 10);
      mpz_set(g.r(), g.a());
      std::string digits = g.Print();
      std::string s;
      s.append(digits, 0, 1).append(".").append(digits, 1, 2).append("^E");
      s.append(std::to_string(digits.size() - 1));
      benchmark::DoNotOptimize(s.data());
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  RegisterNumber<MyNumber>("MyNumber", false);
  RegisterGmp();
  // The digit-by-digit product is quadratic in the value's length: left out at 10000 digits.
  RegisterNumber<TextbookNumber>("Textbook", true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
