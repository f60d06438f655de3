// /metrics read as a Prometheus server reads it: the text exposition format checked strictly
// by a small parser here, and the counts it shows for answered requests and for the
// transport's refusals.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>

#include "ServerFixture.h"

namespace sbtest {
namespace {

// Checks the server's metrics page by parsing it strictly and then asking for single values. Parse
// walks the text line by line, leans on ParseLabels and ParseValue for each sample, and once all
// lines are read checks the histograms as a whole. Its result carries either an empty error or the
// first fault found, so a caller looks at the error before it trusts any value. One test feeds the
// parser hand-written good and bad texts without a server; the other logs in, provokes refusals
// over raw sockets through SentAndClosed, and then compares the scraped counts exactly.
struct Sample {
  std::string name;
  std::map<std::string, std::string> labels;
  double value = 0;
};

// The families of an exposition, or a description of the first thing wrong with it. Each
// family is one group: "# HELP", then "# TYPE", then its samples, never seen again later.
struct Exposition {
  std::map<std::string, std::string> types;  // family -> counter, gauge, histogram ...
  std::vector<Sample> samples;
  // Empty means the text was accepted. On a failure the types and samples gathered up to that
  // point stay in the result.
  std::string error;

  // The value of `name` with exactly `labels`, or NaN.
  double Value(const std::string& name, const std::map<std::string, std::string>& labels) const {
    for (auto& s : samples)
      if (s.name == name && s.labels == labels) return s.value;
    // NaN equals nothing, itself included, so an equality check on a series that is absent fails,
    // even when the expected value is 0.
    return std::nan("");
  }
};

bool ParseValue(const std::string& t, double& out) {
  if (t == "+Inf" || t == "-Inf" || t == "NaN") {
    out = t == "NaN" ? std::nan("") : (t[0] == '-' ? -INFINITY : INFINITY);
    return true;
  }
  // The number must use up the whole text: for "1ms" strtod stops at the m, short of the end, and
  // the value is refused. Empty text needs its own test, because there the stop position and the
  // end coincide.
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return !t.empty() && end == t.c_str() + t.size();
}

// Label pairs name="value" with \\, \" and \n the only escapes; false when malformed.
bool ParseLabels(const std::string& t, std::map<std::string, std::string>& out) {
  static const std::regex name("[a-zA-Z_][a-zA-Z0-9_]*");
  size_t i = 0;
  while (i < t.size()) {
    size_t eq = t.find('=', i);
    if (eq == std::string::npos || !std::regex_match(t.substr(i, eq - i), name)) return false;
    std::string key = t.substr(i, eq - i), value;
    if (eq + 1 >= t.size() || t[eq + 1] != '"') return false;
    // For k="x\"y" the equals sign is at 1, so the value starts at 3. The backslash at 4 makes the
    // quote at 5 part of the value, the quote at 7 ends it, and the result is x"y.
    size_t j = eq + 2;
    for (; j < t.size() && t[j] != '"'; ++j) {
      if (t[j] == '\\') {
        if (++j >= t.size()) return false;
        if (t[j] == 'n')
          value += '\n';
        else if (t[j] == '\\' || t[j] == '"')
          value += t[j];
        else
          return false;
      } else {
        value += t[j];
      }
    }
    // Reaching the end of the text here means the closing quote is missing; a failed emplace means
    // the same label name came twice.
    if (j >= t.size() || !out.emplace(key, value).second) return false;
    i = j + 1;
    // The increment inside the condition steps over the comma, so the next round starts at the
    // next label name.
    if (i < t.size() && t[i++] != ',') return false;
  }
  return true;
}

// The position in a group is held by two names: helpOf is set between HELP and TYPE, family from
// TYPE until the next HELP. Any line that does not fit the current state ends the parse.
Exposition Parse(const std::string& text) {
  static const std::regex metricName("[a-zA-Z_:][a-zA-Z0-9_:]*");
  Exposition e;
  std::set<std::string> closed, series;
  std::string family, helpOf;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    e.error = "line " + std::to_string(number) + ": " + why + ": " + line;
    return e;
  };
  if (text.empty() || text.back() != '\n') return fail("the text does not end with a newline");
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) return fail("empty line");
    if (line.rfind("# HELP ", 0) == 0) {
      // Without a second space the name runs to the end of the line, and the length test below
      // then refuses it, as it does when the space is there but no text follows.
      std::string name = line.substr(7, line.find(' ', 7) - 7);
      if (!std::regex_match(name, metricName) || line.size() <= 8 + name.size())
        return fail("HELP without a name and a text");
      if (closed.count(name) || e.types.count(name)) return fail("a family in two groups");
      if (!family.empty()) closed.insert(family);
      // With no family open, a sample between HELP and TYPE is refused as standing outside a
      // family.
      family.clear();
      helpOf = name;
      continue;
    }
    if (line.rfind("# TYPE ", 0) == 0) {
      std::istringstream words(line.substr(7));
      std::string name, type, rest;
      words >> name >> type >> rest;
      // Since helpOf is cleared after each accepted TYPE, this also refuses a second TYPE in the
      // same group.
      if (name != helpOf) return fail("TYPE not right after the family's HELP");
      if (type != "counter" && type != "gauge" && type != "histogram" && type != "summary" &&
          type != "untyped")
        return fail("unknown type");
      if (!rest.empty()) return fail("words after the type");
      if (type == "counter" && !name.ends_with("_total")) return fail("a counter without _total");
      e.types[name] = type;
      family = name;
      helpOf.clear();
      continue;
    }
    if (line[0] == '#') return fail("a comment that is neither HELP nor TYPE");
    if (family.empty()) return fail("a sample outside a family");
    // The last space splits off the value, so label values may contain spaces. A timestamp after
    // the value is not accepted: the split would then fall in the wrong place and a later check
    // fails.
    size_t brace = line.find('{'), space = line.rfind(' ');
    Sample s;
    s.name = line.substr(0, std::min(brace, space));
    std::string labels;
    if (brace != std::string::npos && brace < space) {
      // Searching from the right lets a label value contain a closing brace; the real one must
      // touch the space before the value.
      size_t close = line.rfind('}');
      if (close == std::string::npos || close + 1 != space) return fail("unclosed labels");
      labels = line.substr(brace + 1, close - brace - 1);
      if (!ParseLabels(labels, s.labels)) return fail("malformed labels");
    }
    if (!ParseValue(line.substr(space + 1), s.value)) return fail("not a number");
    const std::string& type = e.types[family];
    std::set<std::string> allowed = {family};
    if (type == "histogram") allowed = {family + "_bucket", family + "_sum", family + "_count"};
    if (!allowed.count(s.name)) return fail("a sample of another family");
    if (s.name.ends_with("_bucket") && !s.labels.count("le")) return fail("a bucket without le");
    // A sample without labels gets the key name{}, so "g 1" followed by "g 2" collides.
    if (!series.insert(s.name + "{" + labels + "}").second) return fail("a series given twice");
    e.samples.push_back(std::move(s));
  }
  if (!helpOf.empty()) return fail("HELP without TYPE at the end");
  // Histograms: per label set, le ascending to +Inf with counts that never fall, the +Inf
  // bucket equal to _count, and a _sum.
  for (auto& [name, type] : e.types) {
    if (type != "histogram") continue;
    // Keyed by the labels without le, so each label set is checked as a histogram of its own. The
    // lists keep the order of the text, which is what makes the ascending check meaningful.
    std::map<std::map<std::string, std::string>, std::vector<std::pair<double, double>>> buckets;
    for (auto& s : e.samples)
      if (s.name == name + "_bucket") {
        auto rest = s.labels;
        double le = 0;
        if (!ParseValue(rest["le"], le)) return fail(name + ": an le that is not a number");
        rest.erase("le");
        buckets[rest].push_back({le, s.value});
      }
    for (auto& [labelSet, list] : buckets) {
      // The negated comparison also catches a NaN bound, for which a plain "less or equal" test
      // would be false.
      for (size_t i = 1; i < list.size(); ++i)
        if (!(list[i].first > list[i - 1].first) || list[i].second < list[i - 1].second)
          return fail(name + ": buckets out of order or falling");
      if (list.empty() || !std::isinf(list.back().first)) return fail(name + ": no +Inf bucket");
      // A missing _count comes back as NaN, which differs from any bucket count, so absence and
      // mismatch are both refused here.
      if (e.Value(name + "_count", labelSet) != list.back().second)
        return fail(name + ": _count is not the +Inf bucket");
      if (std::isnan(e.Value(name + "_sum", labelSet))) return fail(name + ": no _sum");
    }
  }
  return e;
}

TEST(MetricsFormatTest, TheCheckerRefusesWhatAScraperWould) {
  const std::string good =
      "# HELP a_total Things.\n# TYPE a_total counter\na_total{k=\"x\\\"y\"} 3\n"
      "# HELP h Time.\n# TYPE h histogram\nh_bucket{le=\"0.1\"} 1\nh_bucket{le=\"+Inf\"} 2\n"
      "h_sum 0.3\nh_count 2\n";
  // Shows that the checker can accept a text at all; otherwise the refusals below would prove
  // nothing.
  ASSERT_EQ(Parse(good).error, "");
  EXPECT_EQ(Parse(good).Value("a_total", {{"k", "x\"y"}}), 3);
  const std::vector<std::string> bad = {
      "# TYPE a_total counter\na_total 1\n",        // no HELP
      "# HELP a Things.\n# TYPE a counter\na 1\n",  // counter name
      "# HELP a_total T.\n# TYPE a_total counter\na_total 1\n"
      "# HELP b T.\n# TYPE b gauge\nb 1\na_total{x=\"1\"} 2\n",  // group split
      "# HELP g T.\n# TYPE g gauge\ng{x=1} 2\n",                 // unquoted label
      "# HELP g T.\n# TYPE g gauge\ng 1\ng 2\n",                 // series twice
      "# HELP h T.\n# TYPE h histogram\nh_bucket{le=\"1\"} 2\nh_bucket{le=\"+Inf\"} 1\n"
      "h_sum 1\nh_count 1\n",  // falling
      "# HELP h T.\n# TYPE h histogram\nh_bucket{le=\"+Inf\"} 2\nh_sum 1\nh_count 3\n",
      "# HELP g T.\n# TYPE g gauge\ng 1ms\n",  // not a number
  };
  // Only that some error is reported is checked, not which one.
  for (auto& text : bad) EXPECT_NE(Parse(text).error, "") << text;
}

// Adds nothing to the fixture but gives these server tests a suite name of their own.
class MetricsTest : public ServerTest {};

// A connection on a plain socket that sends `text` and waits (bounded) for the server's close.
bool SentAndClosed(int port, const std::string& text, int waitMs) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A short send counts as a failure, and the result is then false without waiting. MSG_NOSIGNAL
  // turns a write to a connection already closed by the server into an error instead of a signal
  // that would end the test program.
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  char buf[4096];
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  bool closed = false;
  while (ok && !closed && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    // Reply bytes are read and dropped until recv returns 0 for a close or a negative value for an
    // error such as a reset; both count as closed.
    if (poll(&p, 1, 50) == 1) closed = recv(fd, buf, sizeof buf, 0) <= 0;
  }
  close(fd);
  return closed;
}

TEST_P(MetricsTest, ShowsRequestsAndRefusalsInTheTextFormat) {
  StartServer([](sbs::ServerSettings& s) {
    s.headerTimeoutSeconds = 1.0;  // long enough for a loaded machine, short for the test
    s.maxHeaderCount = 10;
  });
  Player p = Login("metrics");
  EXPECT_EQ(Call("GET", "/v1/users/me", "", p.session).status, 200);
  EXPECT_EQ(Call("GET", "/v1/users/me", "", "not-a-session").status, 401);
  // Refused by the transport: too many headers, a compressed body, headers that never end.
  EXPECT_TRUE(SentAndClosed(server->Port(),
                            "GET /v1/day HTTP/1.1\r\n" + std::string(12 * 6, 'x') + "\r\n", 2000));
  // Twelve headers, X-H0 to X-H11, against the limit of 10 set above.
  std::string many = "GET /v1/day HTTP/1.1\r\n";
  for (int i = 0; i < 12; ++i) many += "X-H" + std::to_string(i) + ": 1\r\n";
  EXPECT_TRUE(SentAndClosed(server->Port(), many + "\r\n", 3000));
  // The four announced body bytes are never sent, so the refusal has to come from the headers
  // alone.
  EXPECT_TRUE(SentAndClosed(server->Port(),
                            "POST /v1/sessions HTTP/1.1\r\nContent-Encoding: gzip\r\n"
                            "Content-Length: 4\r\n\r\n",
                            3000));
  // The header block is left open in the middle of a line, so the close is due to the 1 second
  // header timeout; the 3 second wait leaves room for it.
  EXPECT_TRUE(SentAndClosed(server->Port(), "GET /v1/day HTTP/1.1\r\nHost: a", 3000));

  auto m = client->Get("/metrics");
  ASSERT_TRUE(m);
  // Compared as a prefix, so parameters such as a charset may follow.
  EXPECT_EQ(m->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
  Exposition e = Parse(m->body);
  ASSERT_EQ(e.error, "") << m->body;
  EXPECT_EQ(e.Value("sb_http_requests_total", {{"route", "sessions.login"}, {"status", "200"}}), 1);
  EXPECT_EQ(e.Value("sb_http_requests_total", {{"route", "users.get"}, {"status", "200"}}), 1);
  EXPECT_EQ(e.Value("sb_http_requests_total", {{"route", "users.get"}, {"status", "401"}}), 1);
  EXPECT_EQ(e.types["sb_http_request_duration_seconds"], "histogram");
  // The one answered with 200 and the one answered with 401: this series has no status label, so
  // both land in it.
  EXPECT_EQ(e.Value("sb_http_request_duration_seconds_count", {{"route", "users.get"}}), 2);
  // Seconds, not milliseconds: two local reads take well under a second together.
  double sum = e.Value("sb_http_request_duration_seconds_sum", {{"route", "users.get"}});
  EXPECT_GT(sum, 0);
  EXPECT_LT(sum, 1);
  EXPECT_EQ(e.Value("sb_http_refusals_total", {{"reason", "headers_too_large"}}), 1);
  EXPECT_EQ(e.Value("sb_http_refusals_total", {{"reason", "unsupported_encoding"}}), 1);
  EXPECT_EQ(e.Value("sb_http_refusals_total", {{"reason", "header_timeout"}}), 1);
  EXPECT_EQ(e.Value("sb_http_refusals_total", {{"reason", "bad_request"}}), 1);
  // The series must be printed even though nothing was refused for this reason; if it were left
  // out, the lookup would give NaN and fail.
  EXPECT_EQ(e.Value("sb_http_refusals_total", {{"reason", "too_many_connections"}}), 0);
  EXPECT_GE(e.Value("sb_http_connections", {}), 1);  // this client's
  // Four raw connections plus at least one from the client.
  EXPECT_GE(e.Value("sb_http_connections_accepted_total", {}), 5);
}

INSTANTIATE_TEST_SUITE_P(Storage, MetricsTest, ::testing::Values("sqlite"), ModeName);

}  // namespace
}  // namespace sbtest
