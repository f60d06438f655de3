// MyNumber beside GMP doing the same work from text to text, beside copying the value's text,
// and beside the digit-by-digit steps (reversals, repeated subtraction).
//
// Names: <Operation>/<implementation>/<digits>, implementation one of
//   MyNumber  Value = a, then the operation (Compare only reads)
//   GMP       the operands' decimal texts parsed (mpz_set_str), the strongest GMP call for the
//             operation (mpz_mul_ui for a whole factor, mpz_mul_ui then mpz_tdiv_q_ui for a
//             factor with decimals, mpz_tdiv_q_ui for a one-digit divisor), the result printed
//             as decimal text (mpz_get_str into a buffer kept from one call to the next)
//   Textbook  the digit-by-digit reference (tests/bignum/TextbookNumber.h)
//   Copy/Text copying the value's text into a number (the same assignment MyNumber's runs make)
//
// Every iteration takes the next operands from a pool of random numbers of that size, so the
// branches see fresh digits, and adds the result's length and last digit to a checksum that is
// handed to the optimiser's barrier at the end. Before timing, each operation is run once over
// its pool by MyNumber and GMP (and the reference, where it is quick) and the results are
// compared: the runs below do the same work.
//
// After the runs a table gives MyNumber / GMP for each arithmetic operation and size, and at
// 70 digits MyNumber / Copy, with the goals beside them. With --benchmark_repetitions the table
// uses the medians (CPU time).
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bignum/MyNumber.h"
#include "bignum/TextbookNumber.h"

namespace {

const size_t kSizes[] = {20, 70, 1000, 10000};

std::string RandomDigits(std::mt19937_64& rng, size_t n) {
  std::string s(n, '0');
  for (char& c : s) c = static_cast<char>('0' + rng() % 10);
  s[0] = static_cast<char>('1' + rng() % 9);
  return s;
}

struct Operands {
  std::string a;        // the value
  std::string b;        // as long as a, either side of it
  std::string smaller;  // as long as a, not above it
  std::string shorter;  // two digits shorter than a
};

// Pools are powers of two; fewer operands for long numbers keep a pool within the caches.
std::vector<Operands> MakePool(size_t digits) {
  std::mt19937_64 rng(digits * 7919 + 1);
  const size_t count = digits <= 70 ? 1024 : digits <= 1000 ? 64 : 16;
  std::vector<Operands> pool(count);
  for (Operands& o : pool) {
    o.a = RandomDigits(rng, digits);
    o.b = RandomDigits(rng, digits);
    o.smaller = RandomDigits(rng, digits);
    if (MyNumber::Compare(o.smaller, o.a)) std::swap(o.smaller, o.a);
    o.shorter = RandomDigits(rng, digits - 2);
  }
  return pool;
}

const std::vector<Operands>& Pool(size_t digits) {
  static std::map<size_t, std::vector<Operands>> pools;
  auto it = pools.find(digits);
  if (it == pools.end()) it = pools.emplace(digits, MakePool(digits)).first;
  return it->second;
}

uint64_t Digest(const std::string& r) {
  return r.empty() ? 0 : r.size() * 16 + static_cast<unsigned char>(r.back());
}

// ---- the operations, each as one call on one set of operands ----

struct Factor {
  const char* text;     // as MyNumber takes it
  unsigned long whole;  // its digits as an integer, for GMP
  unsigned long scale;  // 10^(digits after the point)
};
const Factor kFactors[] = {{"1.117", 1117, 1000}, {"190", 190, 1}, {"1000", 1000, 1}};

enum class Op { Add, Minus, Compare, Multiple, DevideShorter, Devide7 };

struct Case {
  std::string name;  // as in the benchmark names
  Op op;
  Factor factor{};
};

std::vector<Case> Cases() {
  std::vector<Case> c = {{"Add", Op::Add}, {"Minus", Op::Minus}, {"Compare", Op::Compare}};
  for (const Factor& f : kFactors)
    c.push_back({std::string("Multiple_") + f.text, Op::Multiple, f});
  c.push_back({"Devide_shorter", Op::DevideShorter});
  c.push_back({"Devide_7", Op::Devide7});
  return c;
}

// Number is MyNumber or TextbookNumber; returns what goes into the checksum.
template <typename Number>
uint64_t RunOn(Number& n, const Case& c, const Operands& o) {
  if (c.op == Op::Compare) return Number::Compare(o.a, o.b) ? 1 : 0;
  n.Value = o.a;
  switch (c.op) {
    case Op::Add:
      n.Add(o.b);
      break;
    case Op::Minus:
      n.Minus(o.smaller);
      break;
    case Op::Multiple:
      n.Multiple(c.factor.text);
      break;
    case Op::DevideShorter:
      n.Devide(o.shorter);
      break;
    case Op::Devide7:
      n.Devide("7");
      break;
    default:
      break;
  }
  return Digest(n.Value);
}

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

  // The result's text stays in a buffer that only grows.
  const char* Print(size_t& length) {
    const size_t most = mpz_sizeinbase(r_, 10) + 2;
    if (out_.size() < most) out_.resize(most);
    mpz_get_str(out_.data(), 10, r_);
    length = std::strlen(out_.data());
    return out_.data();
  }

  uint64_t Run(const Case& c, const Operands& o) {
    mpz_set_str(a_, o.a.c_str(), 10);
    switch (c.op) {
      case Op::Add:
        mpz_set_str(b_, o.b.c_str(), 10);
        mpz_add(r_, a_, b_);
        break;
      case Op::Minus:
        mpz_set_str(b_, o.smaller.c_str(), 10);
        mpz_sub(r_, a_, b_);
        if (mpz_sgn(r_) < 0) mpz_set_ui(r_, 0);
        break;
      case Op::Compare:
        mpz_set_str(b_, o.b.c_str(), 10);
        return mpz_cmp(a_, b_) > 0 ? 1 : 0;
      case Op::Multiple:
        mpz_mul_ui(r_, a_, c.factor.whole);
        if (c.factor.scale != 1) mpz_tdiv_q_ui(r_, r_, c.factor.scale);
        break;
      case Op::DevideShorter:
        mpz_set_str(b_, o.shorter.c_str(), 10);
        mpz_tdiv_q(r_, a_, b_);
        break;
      case Op::Devide7:
        mpz_tdiv_q_ui(r_, a_, 7);
        break;
    }
    size_t length = 0;
    const char* text = Print(length);
    return length * 16 + static_cast<unsigned char>(text[length - 1]);
  }

 private:
  mpz_t a_, b_, r_;
  std::vector<char> out_;
};

// The digit-by-digit product is quadratic in the value's length: left out at 10000 digits.
bool TextbookRuns(const Case& c, size_t digits) {
  return digits < 10000 || c.op != Op::Multiple;
}

// Every operation over its whole pool: MyNumber, GMP and the reference must give the same.
void CheckSameResults() {
  for (size_t digits : kSizes) {
    const std::vector<Operands>& pool = Pool(digits);
    for (const Case& c : Cases()) {
      MyNumber n;
      TextbookNumber t;
      GmpText g;
      for (size_t k = 0; k < pool.size(); ++k) {
        const uint64_t mine = RunOn(n, c, pool[k]);
        const uint64_t gmp = g.Run(c, pool[k]);
        if (mine != gmp) {
          std::fprintf(stderr, "%s/%zu: MyNumber and GMP differ on operands %zu\n", c.name.c_str(),
                       digits, k);
          std::exit(1);
        }
        const std::string mineText = n.Value;
        if (k < 8 && TextbookRuns(c, digits) && c.op != Op::Compare) {
          RunOn(t, c, pool[k]);
          if (t.Value != mineText) {
            std::fprintf(stderr, "%s/%zu: MyNumber and the reference differ on operands %zu\n",
                         c.name.c_str(), digits, k);
            std::exit(1);
          }
        }
      }
    }
  }
}

// ---- the timed loops ----

template <typename Body>
void Loop(benchmark::State& st, size_t digits, Body body) {
  const std::vector<Operands>& pool = Pool(digits);
  const size_t mask = pool.size() - 1;
  uint64_t sum = 0;
  size_t k = 0;
  for (auto _ : st) {
    sum += body(pool[k]);
    k = (k + 1) & mask;
  }
  benchmark::DoNotOptimize(sum);
}

void Register(const std::string& name, size_t digits,
              const std::function<void(benchmark::State&)>& fn) {
  benchmark::RegisterBenchmark((name + "/" + std::to_string(digits)).c_str(), fn);
}

void RegisterAll() {
  for (size_t digits : kSizes) {
    Register("Copy/Text", digits, [digits](benchmark::State& st) {
      MyNumber n;
      Loop(st, digits, [&](const Operands& o) {
        n.Value = o.a;
        return Digest(n.Value);
      });
    });
    for (const Case& c : Cases()) {
      Register(c.name + "/MyNumber", digits, [c, digits](benchmark::State& st) {
        MyNumber n;
        Loop(st, digits, [&](const Operands& o) { return RunOn(n, c, o); });
      });
      Register(c.name + "/GMP", digits, [c, digits](benchmark::State& st) {
        GmpText g;
        Loop(st, digits, [&](const Operands& o) { return g.Run(c, o); });
      });
      if (TextbookRuns(c, digits)) {
        Register(c.name + "/Textbook", digits, [c, digits](benchmark::State& st) {
          TextbookNumber t;
          Loop(st, digits, [&](const Operands& o) { return RunOn(t, c, o); });
        });
      }
    }
    // The display form has no GMP counterpart doing the same work: beside the copy only.
    Register("Show/MyNumber", digits, [digits](benchmark::State& st) {
      const std::vector<Operands>& pool = Pool(digits);
      std::vector<MyNumber> numbers(pool.size());
      for (size_t k = 0; k < pool.size(); ++k) numbers[k].Value = pool[k].a;
      const size_t mask = pool.size() - 1;
      uint64_t sum = 0;
      size_t k = 0;
      for (auto _ : st) {
        sum += Digest(numbers[k].Show());
        k = (k + 1) & mask;
      }
      benchmark::DoNotOptimize(sum);
    });
  }
}

// ---- the ratio table ----

// Keeps one time per benchmark: the median of the repetitions, or the single run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") medians_[name] = r.GetAdjustedCPUTime();
      } else if (r.error_message.empty()) {
        singles_[name] = r.GetAdjustedCPUTime();
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf(
        "\nMyNumber against GMP with text, and against copying the value's text (CPU ns, %s)\n",
        medians_.empty() ? "single runs" : "medians");
    std::printf("%-22s %6s %11s %11s %7s %6s %9s %7s %6s\n", "operation", "digits", "MyNumber",
                "GMP+text", "ratio", "goal", "copy", "x copy", "goal");
    int misses = 0;
    for (size_t digits : kSizes) {
      const std::string d = "/" + std::to_string(digits);
      const double copy = Time("Copy/Text" + d);
      for (const Case& c : Cases()) {
        const double mine = Time(c.name + "/MyNumber" + d);
        const double gmp = Time(c.name + "/GMP" + d);
        if (mine <= 0 || gmp <= 0) continue;
        const double ratio = mine / gmp;
        const double goal = digits <= 70 ? 0.2 : 0.05;
        const bool ok = ratio <= goal;
        std::printf("%-22s %6zu %11.1f %11.1f %7.3f %6.2f%s", c.name.c_str(), digits, mine, gmp,
                    ratio, goal, ok ? " " : "!");
        bool copyOk = true;
        if (digits == 70 && copy > 0) {
          const bool light = c.op == Op::Add || c.op == Op::Minus || c.op == Op::Compare;
          const double copyGoal = light ? 3 : 5;
          copyOk = mine / copy <= copyGoal;
          std::printf(" %9.1f %7.2f %6.0f%s", copy, mine / copy, copyGoal, copyOk ? "" : "!");
        }
        std::printf("\n");
        misses += (ok ? 0 : 1) + (copyOk ? 0 : 1);
      }
      const double show = Time("Show/MyNumber" + d);
      if (show > 0 && copy > 0)
        std::printf("%-22s %6zu %11.1f %11s %7s %6s  %9.1f %7.2f\n", "Show", digits, show, "-", "",
                    "", copy, show / copy);
    }
    std::printf("goals missed: %d (marked !)\n", misses);
  }

 private:
  double Time(const std::string& name) const {
    auto m = medians_.find(name);
    if (m != medians_.end()) return m->second;
    auto s = singles_.find(name);
    return s != singles_.end() ? s->second : 0;
  }
  std::map<std::string, double> medians_;
  std::map<std::string, double> singles_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CheckSameResults();
  RegisterAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
