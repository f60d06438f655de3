#pragma once
// A client connection on a plain socket, for requests no well-behaved client would send (raw
// targets, slow or oversized requests, many idle connections).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace sbtest {

class Raw {
 public:
  using Clock = std::chrono::steady_clock;

  struct Answer {
    int status = 0;    // 0: none
    std::string head;  // status line and headers, lower-cased
    std::string body;
  };

  explicit Raw(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Raw() { Close(); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool Connected() const { return connected_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool Send(std::string_view s) {
    while (!s.empty()) {
      ssize_t n = send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      s.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // One whole answer (by its Content-Length; `headOnly`: the answer to a HEAD, which has no
  // body), or what came before the close or `timeoutMs`.
  Answer Read(int timeoutMs = 5000, bool headOnly = false) {
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Answer a;
    for (;;) {
      size_t end = in_.find("\r\n\r\n");
      if (end != std::string::npos) {
        a.head = in_.substr(0, end);
        for (char& c : a.head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t length = 0;
        if (size_t at = a.head.find("content-length: "); at != std::string::npos && !headOnly)
          length = std::stoul(a.head.substr(at + 16));
        if (in_.size() >= end + 4 + length) {
          a.status = std::atoi(a.head.c_str() + 9);
          a.body = in_.substr(end + 4, length);
          in_.erase(0, end + 4 + length);
          return a;
        }
      }
      if (!Fill(until)) return a;
    }
  }
  // Whether the server closed the connection before `timeoutMs` (what it sends is dropped).
  bool ClosedWithin(int timeoutMs) {
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Fill(until)) in_.clear();
    return closed_;
  }
  // Without waiting: whether the server has closed the connection.
  bool ClosedNow() { return ClosedWithin(0); }

 private:
  // Reads what is there before `until`; false at the close or the time.
  bool Fill(Clock::time_point until) {
    if (closed_) return false;
    int ms = static_cast<int>(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[65536];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    in_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false, closed_ = false;
  std::string in_;
};

}  // namespace sbtest
