#pragma once
// What /metrics shows, in the Prometheus text exposition format: requests per route and
// status, their durations per route (a histogram, in seconds), the connections open now and
// accepted so far, and the transport's refusals by reason. Safe to use from many threads.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace sbs {

class Metrics {
 public:
  // Why the transport refused a request or closed a connection before answering it.
  enum class Refusal {
    kHeaderTimeout,        // headers (or the TLS handshake) not complete in time
    kBodyTooSlow,          // the body came slower than the minimum rate
    kWriteTimeout,         // the client did not take its answer in time
    kHeadersTooLarge,      // 431
    kBodyTooLarge,         // 413
    kUnsupportedEncoding,  // 415, 501
    kTooManyConnections,   // the address's connection cap (429)
    kBadRequest,           // not HTTP/1.x (400)
    kCount
  };

  void Record(const std::string& route, int status, double seconds);
  void Refused(Refusal why) { refusals_[static_cast<size_t>(why)].fetch_add(1); }
  void ConnectionOpened() {
    open_.fetch_add(1);
    accepted_.fetch_add(1);
  }
  void ConnectionClosed() { open_.fetch_sub(1); }
  std::string Text() const;

 private:
  static constexpr std::array<double, 13> kBuckets = {
      0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};
  struct Histogram {
    uint64_t count = 0;
    double sum = 0;
    std::array<uint64_t, kBuckets.size()> buckets{};  // not cumulative; summed when shown
  };
  mutable std::mutex m_;
  std::map<std::pair<std::string, int>, uint64_t> requests_;  // (route, status) -> count
  std::map<std::string, Histogram> durations_;                // route -> its histogram
  std::array<std::atomic<uint64_t>, static_cast<size_t>(Refusal::kCount)> refusals_{};
  std::atomic<int64_t> open_{0};
  std::atomic<uint64_t> accepted_{0};
};

}  // namespace sbs
