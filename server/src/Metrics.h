#pragma once
// Request counts and latencies per route and status class, shown in the Prometheus text
// format at /metrics. Latencies go into fixed buckets (milliseconds).

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace sbs {

class Metrics {
 public:
  void Record(const std::string& route, int status, double ms);
  std::string Text() const;

 private:
  static constexpr std::array<double, 12> kBuckets = {0.5, 1,   2,   5,   10,   20,
                                                      50,  100, 250, 500, 1000, 5000};
  struct Series {
    uint64_t count = 0;
    double sumMs = 0;
    std::array<uint64_t, kBuckets.size()> buckets{};
  };
  mutable std::mutex m_;
  std::map<std::pair<std::string, int>, Series> series_;  // (route, status)
};

}  // namespace sbs
