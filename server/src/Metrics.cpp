#include "Metrics.h"

#include <sstream>

namespace sbs {

void Metrics::Record(const std::string& route, int status, double ms) {
  std::lock_guard lock(m_);
  Series& s = series_[{route, status}];
  ++s.count;
  s.sumMs += ms;
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (ms <= kBuckets[i]) ++s.buckets[i];
}

std::string Metrics::Text() const {
  std::ostringstream o;
  o << "# TYPE sb_requests_total counter\n";
  o << "# TYPE sb_request_ms histogram\n";
  std::lock_guard lock(m_);
  for (auto& [key, s] : series_) {
    std::string labels =
        "route=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"";
    o << "sb_requests_total{" << labels << "} " << s.count << "\n";
    for (size_t i = 0; i < kBuckets.size(); ++i)
      o << "sb_request_ms_bucket{" << labels << ",le=\"" << kBuckets[i] << "\"} " << s.buckets[i]
        << "\n";
    o << "sb_request_ms_bucket{" << labels << ",le=\"+Inf\"} " << s.count << "\n";
    o << "sb_request_ms_sum{" << labels << "} " << s.sumMs << "\n";
    o << "sb_request_ms_count{" << labels << "} " << s.count << "\n";
  }
  return o.str();
}

}  // namespace sbs
