#pragma once
// Where the run reports go: one JSON line per run, to a file (created or truncated) or, without
// a file name, to standard output. Each line is flushed as it is written, so a report that is
// cut short still holds every finished run.

#include <cstdio>
#include <string>

#include "autoplay/RunReport.h"

namespace autoplay {

class ReportWriter {
 public:
  explicit ReportWriter(const std::string& path);
  ~ReportWriter();
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  bool Ok() const { return out_ != nullptr; }
  const std::string& Error() const { return error_; }
  void Write(const RunReport& r);

 private:
  std::FILE* out_ = nullptr;
  bool own_ = false;
  std::string error_;
};

}  // namespace autoplay
