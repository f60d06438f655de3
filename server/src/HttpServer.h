#pragma once
// The server's HTTP/1.1 transport (Boost.Beast on Asio): a few I/O threads carry every
// connection, event-driven, and hand each whole request to a pool of workers, where the
// handler may wait on storage without holding up any connection. Every connection runs
// against deadlines (the TLS handshake and a request's headers within
// header_timeout_seconds, its body at body_min_bytes_per_second after that grace, a kept-alive
// connection's next request within idle_timeout_seconds, an answer taken within
// write_timeout_seconds) and limits (header count and bytes, body bytes whatever the framing;
// a compressed body is refused with 415 before it is read), and each address may hold
// max_connections_per_address of them. Stop() stops accepting, closes idle and slow
// connections at once, lets the requests in flight be answered for stop_seconds, then closes
// the rest. Requests that need no waiting (a QuickHandler takes them) are answered without
// the workers.

#include <openssl/ssl.h>

#include <functional>
#include <memory>
#include <optional>

#include "HttpMessage.h"
#include "JsonLog.h"
#include "Metrics.h"
#include "ServerSettings.h"

namespace sbs {

class HttpServer {
 public:
  // Called on a worker thread, on many at once.
  using Handler = std::function<HttpResponse(HttpRequest&)>;
  // Called first, on an I/O thread, and must never wait: returns false to leave the request
  // to the Handler, or true when it has taken it and will call the answer function once (on
  // any thread) with the answer, or with nullopt to leave it to the Handler after all.
  using Answer = std::function<void(std::optional<HttpResponse>)>;
  using QuickHandler = std::function<bool(HttpRequest&, Answer)>;

  // `metrics` (which must outlive the server) counts connections and refusals.
  HttpServer(const ServerSettings& settings, Handler handler, JsonLog& log, Metrics& metrics);
  ~HttpServer();  // stops when still running
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // HTTPS: `setup` loads the certificate and key into the context; false when it cannot.
  // Before Start.
  void UseQuickHandler(QuickHandler quick);
  bool UseTls(const std::function<bool(SSL_CTX&)>& setup);
  // Binds the configured address (port 0: a free one) and listens; false when it cannot.
  bool Listen();
  int Port() const;
  // Starts the I/O threads and the workers.
  void Start();
  void Stop();
  // Connections open now (refused ones included until they are closed).
  size_t Connections() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sbs
