/*
 * Gives every accepted connection a strand and a session that lives as long as some pending
 * handler holds it. A session is a chain of callbacks: ReadHeader, OnHeader, ReadBody, Dispatch
 * and Write, which then waits for the next request or closes. Workers and quick handlers hand
 * answers back through the strand, so a session's own state needs no lock; the registry and the
 * counts per address are shared and sit under one mutex. Handlers and TLS are set up and Listen is
 * called before Start, and Stop waits for sessions to leave the registry as they are destroyed.
 */
#include "HttpServer.h"

#include <pthread.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "TrustedProxies.h"

namespace sbs {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Settings hold fractional seconds, while Asio deadlines need whole clock ticks; the cast cuts off
// what is finer than a tick.
std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(s));
}

std::string Text(beast::string_view s) {
  return std::string(s.data(), s.size());
}

// Changes ASCII letters only, so the result does not depend on the process's locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// The JSON library does the quoting, so a message may contain quotes or backslashes without
// breaking the body.
HttpResponse ErrorResponse(int status, const char* code, const std::string& message) {
  HttpResponse r;
  r.status = status;
  r.contentType = "application/json";
  r.body = nlohmann::json{{"error", code}, {"message", message}}.dump();
  return r;
}

// What one address turned away by the connection cap hears (then the connection is closed).
constexpr std::string_view kTooManyConnections =
    "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json\r\nContent-Length: 74\r\n"
    "Connection: close\r\n\r\n"
    "{\"error\":\"rate_limited\",\"message\":\"too many connections from one address\"}";
// The length is written by hand in the text above. What follows the four bytes of the blank line
// is the body, so editing the message without its Content-Length stops the build.
static_assert(kTooManyConnections.size() - kTooManyConnections.find("\r\n\r\n") - 4 == 74);

}  // namespace

// Lets one registry hold plain and TLS connections alike, as they are different instantiations of
// the Session template.
class SessionBase {
 public:
  virtual ~SessionBase() = default;
  // Posted to the connection's strand: closes it now when `force` or when it is not working on
  // a request, else lets the request be answered (with "Connection: close").
  virtual void Shutdown(bool force) = 0;
};

// The handlers queued on the contexts hold plain pointers to this: it outlives the contexts.
struct HttpServer::Impl {
  Impl(const ServerSettings& s, Handler h, JsonLog& l, Metrics& mt)
      : settings(s), handler(std::move(h)), log(l), metrics(mt) {
    std::string why;
    for (auto& p : settings.trustedProxies)
      if (!proxies.Add(p, why)) log.Warn("a trusted proxy is ignored", {{"error", why}});
  }

  // Declared before the I/O contexts, so that connections destroyed with them still find these.
  const ServerSettings settings;
  // Called by several workers at once without a lock, so whatever it captures must cope with that.
  Handler handler;
  QuickHandler quick;
  JsonLog& log;
  Metrics& metrics;
  TrustedProxies proxies;
  mutable std::mutex m;
  std::condition_variable changed;
  // Guarded by `m`. The pointers are weak so that the registry keeps no connection alive; the raw
  // key is needed because the weak pointer has already expired when the session's destructor
  // removes its entry.
  std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
  // Guarded by `m`. Holds counted connections only, and Remove erases an address when its count
  // falls to zero, so the map does not grow with every address ever seen.
  std::unordered_map<std::string, int> perAddress;
  // Atomic because sessions and the accept loop read it without taking `m`.
  std::atomic<bool> stopping{false};
  std::unique_ptr<ssl::context> tls;

  net::io_context io{settings.IoThreads()};
  net::io_context work{settings.workers};
  // Keep run() from returning while a context has nothing queued; without them idle threads would
  // end.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> ioGuard, workGuard;
  tcp::acceptor acceptor{io};
  net::steady_timer acceptRetry{io};
  SteadyClock::time_point lastAcceptWarning{};
  std::vector<std::thread> ioThreads, workThreads;
  int port = 0;
  bool running = false;

  void Accept();
  void OnAccept(beast::error_code ec, tcp::socket socket);

  // Registration of a connection; `address` is counted against the cap when not empty.
  void Add(SessionBase* s, std::weak_ptr<SessionBase> self) {
    std::lock_guard lock(m);
    sessions.emplace(s, std::move(self));
    metrics.ConnectionOpened();
  }
  // Runs from the session's destructor, so `m` must not be held by whoever drops the last
  // reference. An empty address means that this connection was never added to the count.
  void Remove(SessionBase* s, const std::string& countedAddress) {
    std::lock_guard lock(m);
    sessions.erase(s);
    metrics.ConnectionClosed();
    if (!countedAddress.empty()) {
      auto it = perAddress.find(countedAddress);
      if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    }
    changed.notify_all();
  }
  void ShutdownAll(bool force) {
    // References are gathered under the lock but used and dropped outside it: dropping the last
    // one runs the session's destructor, which takes `m` again through Remove and would deadlock.
    std::vector<std::shared_ptr<SessionBase>> all;
    {
      std::lock_guard lock(m);
      for (auto& [p, w] : sessions)
        if (auto s = w.lock()) all.push_back(std::move(s));
    }
    for (auto& s : all) s->Shutdown(force);
  }
};

namespace {

// How a connection stands to its address's cap: counted against it, exempt (a trusted proxy,
// which carries many clients), or over it (then it is only told so and closed).
enum class ConnectionCap { kCounted, kExempt, kOver };

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
 public:
  using Cap = ConnectionCap;
  Session(HttpServer::Impl& server, Stream stream, std::string peer, Cap cap)
      : server_(server), stream_(std::move(stream)), peer_(std::move(peer)), cap_(cap) {}
  // Only here does a connection leave the registry and give back its place under the cap, so it
  // still counts after its socket is closed, until the last handler lets go of it.
  ~Session() override { server_.Remove(this, cap_ == Cap::kCounted ? peer_ : std::string()); }

  // Separate from the constructor because weak_from_this and shared_from_this work only once a
  // shared pointer owns the object.
  void Start() {
    server_.Add(this, this->weak_from_this());
    net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] { self->Begin(); });
  }

  // Called from the thread that runs Stop, so the check of the state is posted to the strand. In
  // kBusy and kWriting an unforced call does nothing: Write sees `stopping` and ends the
  // connection after the answer.
  void Shutdown(bool force) override {
    net::post(stream_.get_executor(), [self = this->shared_from_this(), force] {
      if (force || self->state_ == State::kIdle || self->state_ == State::kReading)
        self->CloseNow();
    });
  }

 private:
  enum class State { kIdle, kReading, kBusy, kWriting, kClosing };
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  // Deadlines and the socket belong to the lowest layer, also when TLS is wrapped around it.
  beast::tcp_stream& Tcp() { return beast::get_lowest_layer(stream_); }

  void Begin() {
    // Catches a connection registered after Stop took its snapshot of the sessions, which no
    // unforced Shutdown would reach.
    if (server_.stopping) return CloseNow();
    if (cap_ == Cap::kOver) {
      if constexpr (kTls) {
        return CloseNow();  // no handshake is spent on a connection that is turned away
      } else {
        server_.metrics.Refused(Metrics::Refusal::kTooManyConnections);
        state_ = State::kWriting;
        Tcp().expires_after(Seconds(server_.settings.writeTimeoutSeconds));
        net::async_write(Tcp(), net::buffer(kTooManyConnections.data(), kTooManyConnections.size()),
                         [self = this->shared_from_this()](beast::error_code ec, size_t) {
                           if (ec) return self->CloseNow();
                           self->Linger();
                         });
        return;
      }
    }
    // The first request's headers (after the handshake) are due a header timeout after the
    // connection was accepted.
    state_ = State::kReading;
    // One deadline covers handshake and headers together: ReadHeader sets none of its own, so a
    // slow handshake leaves less time for the headers.
    Tcp().expires_after(Seconds(server_.settings.headerTimeoutSeconds));
    if constexpr (kTls) {
      stream_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (ec) return self->CloseOn(ec, Metrics::Refusal::kHeaderTimeout);
                                self->ReadHeader();
                              });
    } else {
      ReadHeader();
    }
  }

  // Waits (idle) for the first byte of the next request on a kept-alive connection.
  void AwaitRequest() {
    if (server_.stopping) return CloseNow();
    state_ = State::kIdle;
    // The last read may have taken in bytes beyond the request just answered. Waiting on the
    // socket then could stall, as the client may send nothing more until it is answered.
    if (buffer_.size() > 0) {  // a pipelined request is already here
      Tcp().expires_after(Seconds(server_.settings.headerTimeoutSeconds));
      state_ = State::kReading;
      return ReadHeader();
    }
    buffer_.shrink_to_fit();  // idle connections keep no buffer
    Tcp().expires_after(Seconds(server_.settings.idleTimeoutSeconds));
    // A plain read instead of the parser's, so that the long idle deadline can be exchanged for
    // the shorter header deadline at the first byte. Running out while idle is normal and is not
    // counted as a refusal.
    stream_.async_read_some(
        buffer_.prepare(2048), [self = this->shared_from_this()](beast::error_code ec, size_t n) {
          if (ec || n == 0) return self->CloseNow();
          self->buffer_.commit(n);
          self->state_ = State::kReading;
          self->Tcp().expires_after(Seconds(self->server_.settings.headerTimeoutSeconds));
          self->ReadHeader();
        });
  }

  void ReadHeader() {
    // A parser serves one message only, so each request gets a new one; the limits must be set
    // before it reads. Bytes left in the buffer carry over to it.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.settings.maxHeaderBytes));
    parser_->body_limit(static_cast<std::uint64_t>(server_.settings.maxBodyBytes));
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  // A refusal for a parse error, or nullopt when the connection is just to be closed.
  static std::optional<HttpResponse> RefusalFor(beast::error_code ec) {
    if (ec == http::error::header_limit)
      return ErrorResponse(431, "headers_too_large", "the request's headers are too large");
    if (ec == http::error::body_limit)
      return ErrorResponse(413, "body_too_large", "the request's body is too large");
    // Only errors of the HTTP parser's own category earn a 400. Timeouts, a closed peer and
    // failures of the socket or TLS get no answer, since nobody is likely to read it.
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == ssl::error::stream_truncated ||
        ec.category() != http::make_error_code(http::error::bad_target).category())
      return std::nullopt;
    return ErrorResponse(400, "bad_request", "the request is not valid HTTP/1.1");
  }

  void OnHeader(beast::error_code ec) {
    if (ec) {
      if (auto r = RefusalFor(ec)) return Refuse(std::move(*r));
      return CloseOn(ec, Metrics::Refusal::kHeaderTimeout);
    }
    const auto& head = parser_->get();
    size_t fields = 0;
    for (auto it = head.begin(); it != head.end(); ++it) {
      if (++fields > static_cast<size_t>(server_.settings.maxHeaderCount))
        return Refuse(ErrorResponse(431, "headers_too_large", "the request has too many headers"));
      // Checked on the headers alone, before any body is read. An empty value or "identity" passes
      // in any letter case; "gzip" is refused.
      if (it->name() == http::field::content_encoding) {
        std::string coding = Lower(Trimmed(Text(it->value())));
        if (!coding.empty() && coding != "identity") {
          HttpResponse r = ErrorResponse(415, "unsupported_encoding",
                                         "compressed request bodies are not accepted");
          r.headers.emplace_back("Accept-Encoding", "identity");
          return Refuse(std::move(r));
        }
      }
      // The whole value must be "chunked", so a list such as "gzip, chunked" is refused too.
      if (it->name() == http::field::transfer_encoding &&
          Lower(Trimmed(Text(it->value()))) != "chunked")
        return Refuse(ErrorResponse(501, "unsupported_encoding",
                                    "only the chunked transfer coding is accepted"));
    }
    // A request without a body is complete here and goes straight to its handler.
    if (parser_->is_done()) return Dispatch();
    // The body's clock starts once and is not reset by later reads, as ReadBody derives every
    // deadline from it.
    bodyStart_ = SteadyClock::now();
    bodyBytes_ = 0;
    // A client waiting for leave to send its body (curl does for bodies over 1 KB) gets it now.
    if (Lower(Trimmed(Text(head[http::field::expect]))) == "100-continue") {
      // Static because the write only refers to these bytes and finishes after this function has
      // returned.
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      return net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                              [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                if (ec) return self->CloseNow();
                                self->ReadBody();
                              });
    }
    ReadBody();
  }

  // The body must keep up with the minimum rate: by any moment after the grace, at least
  // rate * (time since the headers - grace) bytes have come.
  void ReadBody() {
    const ServerSettings& s = server_.settings;
    // Each read moves the deadline by what has arrived in total. With a grace of 10 s and a rate
    // of 1000 bytes per second, 5000 bytes put it 15 s after the headers, so sending single bytes
    // gains almost no time. The rate is a divisor and must be above zero.
    Tcp().expires_at(bodyStart_ + Seconds(s.headerTimeoutSeconds + static_cast<double>(bodyBytes_) /
                                                                       s.bodyMinBytesPerSecond));
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                            self->bodyBytes_ += n;
                            if (ec) {
                              if (auto r = RefusalFor(ec)) return self->Refuse(std::move(*r));
                              return self->CloseOn(ec, Metrics::Refusal::kBodyTooSlow);
                            }
                            if (self->parser_->is_done()) return self->Dispatch();
                            self->ReadBody();
                          });
  }

  void Dispatch() {
    // From here until Write an unforced Shutdown leaves the connection open, so that the request
    // still gets its answer.
    state_ = State::kBusy;
    Tcp().expires_never();  // the handler's time is not the client's
    auto msg = parser_->release();
    parser_.reset();
    // Kept in the session because the message is gone by the time Write needs them.
    version_ = msg.version();
    keepAlive_ = msg.keep_alive();
    head_ = msg.method() == http::verb::head;
    // Shared, since the quick handler's answer function and the worker's task may both need it
    // after this function has returned.
    auto req = std::make_shared<HttpRequest>();
    req->method = Text(msg.method_string());
    req->SetTarget(Text(msg.target()));
    req->headers.reserve(static_cast<size_t>(std::distance(msg.begin(), msg.end())));
    for (const auto& f : msg) req->headers.emplace_back(Text(f.name_string()), Text(f.value()));
    req->body = std::move(msg.body());
    // Only a trusted peer's X-Forwarded-For is looked at; from others the header has no effect on
    // the address. All such headers are passed on, in the order they came.
    if (cap_ == Cap::kExempt) {  // a trusted proxy: the client is the one it names
      std::vector<std::string> forwarded;
      for (auto& [name, value] : req->headers)
        if (Lower(name) == "x-forwarded-for") forwarded.push_back(value);
      req->remoteAddress = server_.proxies.ClientOf(peer_, forwarded);
    } else {
      req->remoteAddress = peer_;
    }
    if (server_.quick) {
      // Holds the session, so the connection stays open until the function is called or dropped.
      // It may be called on any thread, hence the dispatch to the strand; nullopt sends the
      // request to a worker instead.
      auto answer = [self = this->shared_from_this(), req](std::optional<HttpResponse> res) {
        if (!res) return self->Work(req);
        auto r = std::make_shared<HttpResponse>(std::move(*res));
        net::dispatch(self->stream_.get_executor(),
                      [self, r] { self->Write(std::move(*r), false); });
      };
      bool taken = false;
      try {
        // An exception leaves `taken` false, so the request then goes to a worker like one that
        // was declined.
        taken = server_.quick(*req, std::move(answer));
      } catch (const std::exception& e) {
        server_.log.Error("request failed", {{"error", e.what()}});
      }
      if (taken) return;
    }
    Work(req);
  }

  // Answers `req` with the handler on a worker.
  void Work(std::shared_ptr<HttpRequest> req) {
    // The worker runs the handler but leaves the stream and the state alone; the answer is posted
    // to the strand for that. An exception becomes a 500 with a fixed text, its details going to
    // the log only.
    net::post(server_.work, [self = this->shared_from_this(), req] {
      auto res = std::make_shared<HttpResponse>();
      try {
        *res = self->server_.handler(*req);
      } catch (const std::exception& e) {
        self->server_.log.Error("request failed", {{"error", e.what()}});
        *res = ErrorResponse(500, "internal", "internal error");
      }
      net::post(self->stream_.get_executor(), [self, res] { self->Write(std::move(*res), false); });
    });
  }

  // Writes `r`; `refusal`: the request was refused before its end, so the connection closes.
  void Write(HttpResponse r, bool refusal) {
    // A forced shutdown may have closed the connection while the handler was running; the late
    // answer is then dropped.
    if (state_ == State::kClosing) return;
    state_ = State::kWriting;
    // A member, because the asynchronous write refers to the message until its handler runs.
    response_.emplace();
    // A refusal comes before Dispatch has stored this request's version, so `version_` could still
    // be that of the request before it. The same holds for `head_` below.
    response_->version(refusal ? 11 : version_);
    response_->result(static_cast<unsigned>(r.status));
    if (!r.contentType.empty()) response_->set(http::field::content_type, r.contentType);
    // A later field replaces an earlier one of the same name, so a repeated name keeps its last
    // value.
    for (auto& [k, v] : r.headers) response_->set(k, v);
    response_->body() = std::move(r.body);
    response_->keep_alive(!refusal && keepAlive_ && !server_.stopping);
    // Derives Content-Length from the body, so it has to come before the body is cleared for HEAD.
    response_->prepare_payload();
    // HEAD: the headers of the GET, Content-Length included, without the body.
    if (head_ && !refusal) response_->body().clear();
    Tcp().expires_after(Seconds(server_.settings.writeTimeoutSeconds));
    http::async_write(stream_, *response_,
                      [self = this->shared_from_this(), refusal](beast::error_code ec, size_t) {
                        // Read before the reset that destroys the message.
                        bool keep = self->response_->keep_alive();
                        self->response_.reset();
                        if (ec) return self->CloseOn(ec, Metrics::Refusal::kWriteTimeout);
                        if (refusal) return self->Linger();
                        if (!keep || self->server_.stopping) return self->CloseGracefully();
                        self->AwaitRequest();
                      });
  }

  // Picks the metric from the status: 431, 413 and 400 have their own, and the rest, 415 and 501,
  // count as unsupported encodings.
  void Refuse(HttpResponse r) {
    using R = Metrics::Refusal;
    server_.metrics.Refused(r.status == 431   ? R::kHeadersTooLarge
                            : r.status == 413 ? R::kBodyTooLarge
                            : r.status == 400 ? R::kBadRequest
                                              : R::kUnsupportedEncoding);
    parser_.reset();
    Write(std::move(r), true);
  }

  // After a refusal the client may still be sending: what it sends is read and dropped for a
  // moment, so that closing does not reset the connection before the answer is read.
  void Linger() {
    state_ = State::kClosing;
    beast::error_code ignored;
    // Ends the sending side only: the client sees the end of the answer while its own bytes can
    // still be read.
    Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
    lingerUntil_ = SteadyClock::now() + std::chrono::seconds(1);
    Drain();
  }
  void Drain() {
    buffer_.clear();
    // An absolute deadline, the same for every round, so a client that keeps sending cannot
    // stretch the second. Reading below TLS is enough, as the bytes are thrown away undecrypted.
    Tcp().expires_at(lingerUntil_);
    Tcp().async_read_some(buffer_.prepare(16384),
                          [self = this->shared_from_this()](beast::error_code ec, size_t) {
                            if (ec) return self->CloseNow();
                            self->Drain();
                          });
  }

  // TLS says goodbye with a message of its own; the peer gets a second to reply, and the
  // connection is closed whatever the outcome.
  void CloseGracefully() {
    state_ = State::kClosing;
    if constexpr (kTls) {
      Tcp().expires_after(std::chrono::seconds(1));
      stream_.async_shutdown(
          [self = this->shared_from_this()](beast::error_code) { self->CloseNow(); });
    } else {
      beast::error_code ignored;
      Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
      CloseNow();
    }
  }

  // Closing cancels what is pending on the socket. Those handlers then run with an error and
  // release the session, which is destroyed with the last of them.
  void CloseNow() {
    state_ = State::kClosing;
    Tcp().close();
  }
  // Closes after a failed read or write; a deadline that ran out counts as `late`.
  void CloseOn(beast::error_code ec, Metrics::Refusal late) {
    if (ec == beast::error::timeout) server_.metrics.Refused(late);
    CloseNow();
  }

  HttpServer::Impl& server_;
  Stream stream_;
  std::string peer_;
  Cap cap_;
  // Outlives a single request: it may hold the start of the next one.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  // Read and changed on the strand only, which is why it is neither atomic nor locked.
  State state_ = State::kIdle;
  unsigned version_ = 11;
  bool keepAlive_ = true;
  bool head_ = false;  // the request being answered is a HEAD
  SteadyClock::time_point bodyStart_, lingerUntil_;
  uint64_t bodyBytes_ = 0;
};

}  // namespace

void HttpServer::Impl::Accept() {
  // One accept is pending at a time, and OnAccept starts the next. The new socket is bound to a
  // strand of its own, so its handlers never overlap though several threads run the context.
  acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    OnAccept(ec, std::move(socket));
  });
}

void HttpServer::Impl::OnAccept(beast::error_code ec, tcp::socket socket) {
  if (stopping || ec == net::error::operation_aborted) return;
  if (ec) {
    // Out of file descriptors, say: try again shortly rather than spin.
    auto now = SteadyClock::now();
    // Retries come every 50 ms, so a lasting failure would flood the log; one warning in ten
    // seconds is enough.
    if (now - lastAcceptWarning > std::chrono::seconds(10)) {
      lastAcceptWarning = now;
      log.Warn("cannot accept a connection", {{"error", ec.message()}});
    }
    acceptRetry.expires_after(std::chrono::milliseconds(50));
    acceptRetry.async_wait([this](beast::error_code e) {
      if (!e && !stopping) Accept();
    });
    return;
  }
  beast::error_code ignored;
  // Small answers go out at once instead of waiting to be merged with later data.
  socket.set_option(tcp::no_delay(true), ignored);
  auto remote = socket.remote_endpoint(ignored);
  std::string address = remote.address().to_string();
  using Cap = ConnectionCap;
  Cap cap = Cap::kExempt;
  if (!proxies.Trusts(address)) {
    std::lock_guard lock(m);
    // A new address starts at zero. With a cap of 2, two connections bring the count to 2 and a
    // third is marked kOver without being added, so its end must not subtract either. Check and
    // increment share one lock, and Remove uses the same.
    int& n = perAddress[address];
    cap = n >= settings.maxConnectionsPerAddress ? Cap::kOver : Cap::kCounted;
    if (cap == Cap::kCounted) ++n;
  }
  if (tls) {
    using TlsSession = Session<beast::ssl_stream<beast::tcp_stream>>;
    std::make_shared<TlsSession>(
        *this, beast::ssl_stream<beast::tcp_stream>(std::move(socket), *tls), address, cap)
        ->Start();
  } else {
    std::make_shared<Session<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)),
                                                 address, cap)
        ->Start();
  }
  Accept();
}

HttpServer::HttpServer(const ServerSettings& settings, Handler handler, JsonLog& log,
                       Metrics& metrics)
    : impl_(std::make_unique<Impl>(settings, std::move(handler), log, metrics)) {}

HttpServer::~HttpServer() {
  Stop();
}

void HttpServer::UseQuickHandler(QuickHandler quick) {
  // Stored without a lock while I/O threads read it freely, so it must be set before Start.
  impl_->quick = std::move(quick);
}

bool HttpServer::UseTls(const std::function<bool(SSL_CTX&)>& setup) {
  impl_->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
  impl_->tls->set_options(ssl::context::default_workarounds | ssl::context::no_compression |
                          ssl::context::no_sslv2 | ssl::context::no_sslv3);
  // On failure the context is dropped, and OnAccept takes a missing context to mean plain HTTP.
  // The caller therefore has to heed the false result before it starts the server.
  if (!setup(*impl_->tls->native_handle())) {
    impl_->tls.reset();
    return false;
  }
  return true;
}

bool HttpServer::Listen() {
  Impl& s = *impl_;
  beast::error_code ec;
  tcp::resolver resolver(s.io);
  auto found = resolver.resolve(s.settings.host, std::to_string(s.settings.port),
                                tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) return false;
  // Only the first address the name resolves to is tried.
  tcp::endpoint at = found.begin()->endpoint();
  s.acceptor.open(at.protocol(), ec);
  // Lets a restarted server bind while connections of the previous run still linger in the system.
  // Each step runs only if the ones before it succeeded.
  if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(at, ec);
  if (!ec) s.acceptor.listen(s.settings.backlog, ec);
  if (ec) {
    s.acceptor.close(ec);
    return false;
  }
  // Asks the socket, because with a configured port of 0 the system has chosen the number.
  s.port = s.acceptor.local_endpoint(ec).port();
  return !ec;
}

int HttpServer::Port() const {
  return impl_->port;
}

void HttpServer::Start() {
  Impl& s = *impl_;
  if (s.running) return;
  s.running = true;
  // The guards come before the threads: a worker's run() would otherwise find an empty queue and
  // return at once.
  s.ioGuard.emplace(s.io.get_executor());
  s.workGuard.emplace(s.work.get_executor());
  s.Accept();
  for (int i = 0; i < s.settings.IoThreads(); ++i)
    s.ioThreads.emplace_back([&s] {
      pthread_setname_np(pthread_self(), "sb-io");
      s.io.run();
    });
  for (int i = 0; i < s.settings.workers; ++i)
    s.workThreads.emplace_back([&s] {
      pthread_setname_np(pthread_self(), "sb-worker");
      s.work.run();
    });
}

// The order matters. `stopping` is set first so that new and finishing sessions close themselves,
// and the I/O threads must keep running through both waits, since they do the closing. A second
// call returns early, which lets the destructor call it again; Start and Stop must not overlap, as
// `running` has no lock.
void HttpServer::Stop() {
  Impl& s = *impl_;
  if (!s.running) return;
  s.running = false;
  s.stopping = true;
  net::post(s.io, [&s] {
    beast::error_code ignored;
    s.acceptor.close(ignored);
    s.acceptRetry.cancel();
  });
  // Idle and slow connections close now; requests in flight are answered, then closed.
  s.ShutdownAll(false);
  auto done = [&s] { return s.sessions.empty(); };
  {
    std::unique_lock lock(s.m);
    // Remove signals each departure, so this ends as soon as the last session is gone and takes
    // the full time only if some remain.
    s.changed.wait_for(lock, Seconds(s.settings.stopSeconds), done);
  }
  s.ShutdownAll(true);
  {
    std::unique_lock lock(s.m);
    // A forced close still needs its cancelled handlers to run before the sessions disappear,
    // hence a short second wait.
    s.changed.wait_for(lock, std::chrono::milliseconds(300), done);
  }
  s.ioGuard.reset();
  s.io.stop();
  for (auto& t : s.ioThreads) t.join();
  s.ioThreads.clear();
  // Without the guard workers return once their queue is empty, so handlers already queued or
  // running are finished first and the join can take as long as they do. Answers they post now
  // stay unsent, as the I/O context has stopped.
  s.workGuard.reset();
  for (auto& t : s.workThreads) t.join();
  s.workThreads.clear();
}

size_t HttpServer::Connections() const {
  std::lock_guard lock(impl_->m);
  return impl_->sessions.size();
}

}  // namespace sbs
