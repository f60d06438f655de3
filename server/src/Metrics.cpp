/*
 * Counts answered requests and renders them, with the transport's counters, as Prometheus text.
 * Record fills two maps under the mutex and Text holds the same mutex while it walks them, so the
 * request counts and histograms of one answer agree. The refusal and connection counters are
 * atomics read after the lock is released, so they may be slightly newer than the rest.
 */
#include "Metrics.h"

#include <charconv>
#include <sstream>

namespace sbs {

namespace {

// A sample value as Prometheus reads it: the shortest text that reads back the same.
std::string Number(double v) {
  char buf[32];
  // The shortest text of a double takes at most 24 characters, so the buffer cannot run out. No
  // terminator is written, hence the end pointer.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A label value with \, " and newlines escaped.
std::string Quoted(const std::string& v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '\\' || c == '"')
      out += {'\\', c};
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + "\"";
}

void Family(std::ostringstream& o, const char* name, const char* type, const char* help) {
  o << "# HELP " << name << " " << help << "\n# TYPE " << name << " " << type << "\n";
}

constexpr const char* kRefusalNames[] = {
    "header_timeout", "body_too_slow",        "write_timeout",        "headers_too_large",
    "body_too_large", "unsupported_encoding", "too_many_connections", "bad_request"};
// A refusal reason added without a name stops the build. The names must also keep the enum's
// order, which this cannot check.
static_assert(std::size(kRefusalNames) == static_cast<size_t>(Metrics::Refusal::kCount));

}  // namespace

void Metrics::Record(const std::string& route, int status, double seconds) {
  std::lock_guard lock(m_);
  ++requests_[{route, status}];
  Histogram& h = durations_[route];
  ++h.count;
  h.sum += seconds;
  // Only the first bucket that holds the value is raised: 0.003 s goes to the 0.005 one. Above 5 s
  // none is, and the request shows in count and sum alone.
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (seconds <= kBuckets[i]) {
      ++h.buckets[i];
      break;
    }
}

std::string Metrics::Text() const {
  std::ostringstream o;
  {
    std::lock_guard lock(m_);
    Family(o, "sb_http_requests_total", "counter", "API requests answered, by route and status.");
    for (auto& [key, n] : requests_)
      o << "sb_http_requests_total{route=" << Quoted(key.first) << ",status=\"" << key.second
        << "\"} " << n << "\n";
    Family(o, "sb_http_request_duration_seconds", "histogram",
           "Time from a whole request to its answer, by route.");
    for (auto& [route, h] : durations_) {
      std::string label = "route=" + Quoted(route);
      // Prometheus buckets are cumulative: stored 2, 1, 0 is shown as 2, 3, 3.
      uint64_t below = 0;
      for (size_t i = 0; i < kBuckets.size(); ++i) {
        below += h.buckets[i];
        o << "sb_http_request_duration_seconds_bucket{" << label << ",le=\"" << Number(kBuckets[i])
          << "\"} " << below << "\n";
      }
      o << "sb_http_request_duration_seconds_bucket{" << label << ",le=\"+Inf\"} " << h.count
        << "\n";
      o << "sb_http_request_duration_seconds_sum{" << label << "} " << Number(h.sum) << "\n";
      o << "sb_http_request_duration_seconds_count{" << label << "} " << h.count << "\n";
    }
  }
  Family(o, "sb_http_refusals_total", "counter",
         "Requests refused or connections closed by the transport's limits and deadlines, "
         "by reason.");
  for (size_t i = 0; i < refusals_.size(); ++i)
    o << "sb_http_refusals_total{reason=\"" << kRefusalNames[i] << "\"} " << refusals_[i].load()
      << "\n";
  Family(o, "sb_http_connections", "gauge", "Connections open now.");
  o << "sb_http_connections " << open_.load() << "\n";
  Family(o, "sb_http_connections_accepted_total", "counter", "Connections accepted.");
  o << "sb_http_connections_accepted_total " << accepted_.load() << "\n";
  return o.str();
}

}  // namespace sbs
