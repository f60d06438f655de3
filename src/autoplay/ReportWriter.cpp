/*
 * Picks the output stream once, at construction; when opening the file fails, the stream stays
 * null and writes do nothing.
 */
#include "autoplay/ReportWriter.h"

#include <cerrno>
#include <cstring>

namespace autoplay {

ReportWriter::ReportWriter(const std::string& path) {
  if (path.empty()) {
    out_ = stdout;
    return;
  }
  out_ = std::fopen(path.c_str(), "w");
  own_ = out_ != nullptr;
  if (!out_) error_ = "cannot write " + path + ": " + std::strerror(errno);
}

ReportWriter::~ReportWriter() {
  // own_ stays false for standard output, which is left open for the process.
  if (own_) std::fclose(out_);
}

void ReportWriter::Write(const RunReport& r) {
  if (!out_) return;
  const std::string line = r.ToJson() + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace autoplay
