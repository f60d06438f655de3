#pragma once
// The part of Google Benchmark's interface the run benchmark uses, for the WebAssembly build
// (there is no Google Benchmark for it): State with its timed loop, PauseTiming/ResumeTiming,
// counters, BENCHMARK(...)->Args/Arg/Unit, BENCHMARK_MAIN and --benchmark_filter=REGEX. Like
// the library it times only the loop, and repeats a case with more iterations until the loop
// has run for --benchmark_min_time seconds (0.5). Each case prints one line:
//   <name> <wall time per iteration> <unit> <iterations> [counter=value ...]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

class Counter {
 public:
  enum Flags { kDefaults = 0, kIsRate = 1, kInvert = 2 };
  Counter(double v = 0, int flags = kDefaults) : value(v), flags(flags) {}  // NOLINT
  double value;
  int flags;
};

class State {
 public:
  State(int64_t iterations, std::vector<int64_t> args) : max_(iterations), args_(std::move(args)) {}

  int64_t range(size_t i = 0) const { return args_.at(i); }
  int64_t iterations() const { return max_; }
  void PauseTiming() { elapsed_ += Clock::now() - start_; }
  void ResumeTiming() { start_ = Clock::now(); }
  double Seconds() const { return std::chrono::duration<double>(elapsed_).count(); }

  std::map<std::string, Counter> counters;

  struct Value {
    ~Value() {}  // NOLINT: not trivial, so `for (auto _ : state)` draws no unused warning
  };
  class Iterator {
   public:
    Iterator(State* s, int64_t left) : s_(s), left_(left) {}
    Value operator*() const { return {}; }
    Iterator& operator++() {
      --left_;
      return *this;
    }
    bool operator!=(const Iterator&) {
      if (left_ > 0) return true;
      s_->PauseTiming();  // the loop is over
      return false;
    }

   private:
    State* s_;
    int64_t left_;
  };
  Iterator begin() {
    ResumeTiming();
    return Iterator(this, max_);
  }
  Iterator end() { return Iterator(this, 0); }

 private:
  using Clock = std::chrono::steady_clock;
  int64_t max_;
  std::vector<int64_t> args_;
  Clock::time_point start_;
  Clock::duration elapsed_{};
};

namespace internal {

struct Benchmark {
  std::string name;
  std::function<void(State&)> fn;
  std::vector<std::vector<int64_t>> args;
  TimeUnit unit = kNanosecond;

  Benchmark* Args(std::vector<int64_t> a) {
    args.push_back(std::move(a));
    return this;
  }
  Benchmark* Arg(int64_t a) { return Args({a}); }
  Benchmark* Unit(TimeUnit u) {
    unit = u;
    return this;
  }
};

inline std::vector<Benchmark*>& Registry() {
  static std::vector<Benchmark*> r;
  return r;
}

inline Benchmark* Register(const char* name, void (*fn)(State&)) {
  auto* b = new Benchmark{name, fn, {}, kNanosecond};
  Registry().push_back(b);
  return b;
}

inline int RunAll(int argc, char** argv) {
  std::string filter = ".";
  double minTime = 0.5;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) filter = argv[i] + 19;
    if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0) minTime = std::atof(argv[i] + 21);
  }
  const std::regex pick(filter);
  for (Benchmark* b : Registry()) {
    std::vector<std::vector<int64_t>> cases =
        b->args.empty() ? std::vector<std::vector<int64_t>>{{}} : b->args;
    for (const auto& args : cases) {
      std::string name = b->name;
      for (int64_t a : args) name += "/" + std::to_string(a);
      if (!std::regex_search(name, pick)) continue;
      int64_t n = 1;
      for (;;) {
        State s(n, args);
        b->fn(s);
        const double secs = s.Seconds();
        if (secs >= minTime || n >= 1000000000) {
          static const double kScale[] = {1e9, 1e6, 1e3, 1};
          static const char* const kName[] = {"ns", "us", "ms", "s"};
          std::printf("%-32s %12.1f %s %10lld", name.c_str(), secs / n * kScale[b->unit],
                      kName[b->unit], static_cast<long long>(n));
          for (auto& [k, c] : s.counters) {
            double v = c.value;
            if (c.flags & Counter::kIsRate)
              v = c.flags & Counter::kInvert ? secs * 1e9 / v : v / secs;
            std::printf(" %s=%.4g%s", k.c_str(), v,
                        (c.flags & Counter::kIsRate) && (c.flags & Counter::kInvert) ? "ns" : "");
          }
          std::printf("\n");
          std::fflush(stdout);
          break;
        }
        // Next: enough iterations for the time asked, with a margin (as the library does).
        const double perIteration = secs > 0 ? secs / n : 0;
        int64_t next =
            perIteration > 0 ? static_cast<int64_t>(minTime * 1.4 / perIteration) : n * 10;
        n = std::max(n + 1, std::min(next, n * 10));
      }
    }
  }
  return 0;
}

}  // namespace internal
}  // namespace benchmark

#define SB_BENCH_CONCAT2(a, b) a##b
#define SB_BENCH_CONCAT(a, b) SB_BENCH_CONCAT2(a, b)
#define BENCHMARK(fn)                                                                              \
  static ::benchmark::internal::Benchmark* SB_BENCH_CONCAT(sb_bench_, __LINE__) [[maybe_unused]] = \
      ::benchmark::internal::Register(#fn, fn)
#define BENCHMARK_MAIN()                              \
  int main(int argc, char** argv) {                   \
    return ::benchmark::internal::RunAll(argc, argv); \
  }
