// A small HTTP/1.1 server on 127.0.0.1 for tests, with TLS from OpenSSL.
//
// Each connection gets one answer and is closed.  What the answer is depends
// on the options: a file of Root (GET /name), sent at a limited rate or in
// chunks without a length; a 401 with a Basic challenge until the request
// carries the expected login; a redirect for every request; or, without a
// certificate and with ProxyLogin set, a plain CONNECT proxy that tunnels to
// 127.0.0.1 only after checking Proxy-Authorization.
//
// Threads: one thread accepts, one thread per connection answers; Stop() (and
// the destructor) shuts every connection down and joins them.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::testing {

class Conn;

struct HttpsFixtureOptions {
  std::string Root;      // folder served
  std::string CertFile;  // PEM chain; empty: plain HTTP (the proxy mode)
  std::string KeyFile;
  long SlowBytesPerSecond = 0;  // 0: as fast as the socket takes it
  bool Chunked = false;         // "Transfer-Encoding: chunked", no length
  int Status = 0;               // answer every request with this status (e.g. 404)
  std::string Login;            // "user:password": 401 until Basic auth matches
  std::string RedirectTo;       // answer every request with 302 to this URL
  std::string ProxyLogin;       // "user:password": the CONNECT proxy mode
};

class HttpsFixtureServer {
 public:
  explicit HttpsFixtureServer(HttpsFixtureOptions options);
  ~HttpsFixtureServer();
  HttpsFixtureServer(const HttpsFixtureServer&) = delete;
  HttpsFixtureServer& operator=(const HttpsFixtureServer&) = delete;

  // Listens on 127.0.0.1 at a port the system chooses; false with `error`.
  bool Start(std::string* error = nullptr);
  void Stop();
  int Port() const { return port_; }
  // "https://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path) const;

  // Request lines and headers seen, "METHOD TARGET" one per request, plus
  // " auth" when the request carried the expected (proxy) login.
  std::vector<std::string> Requests() const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  void Handle(Conn& conn, int fd);
  void Record(std::string line);

  HttpsFixtureOptions options_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> open_;
  std::vector<std::string> requests_;
};

}  // namespace qv::testing
