/*
 * Serves canned or file-based HTTP answers on the loopback address, over TLS when a certificate is
 * configured. Start binds the socket and launches AcceptLoop, which gives each accepted descriptor
 * to a thread running Serve. Serve does any handshake, then Handle reads one request head and
 * replies through Conn, or relays raw bytes in proxy mode. The request log, open descriptors and
 * worker list are shared between threads under mutex_. stopping_ is never cleared, so an instance
 * serves only until its first Stop.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qv::testing {

// One accepted connection, plain or TLS.
class Conn {
 public:
  // Takes over ssl, which the destructor frees, but not fd, which Serve closes. A null ssl selects
  // plain socket calls.
  Conn(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~Conn() {
    if (ssl_ != nullptr) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }
  int Read(char* buf, int size) {
    return ssl_ != nullptr ? SSL_read(ssl_, buf, size)
                           : static_cast<int>(::recv(fd_, buf, static_cast<size_t>(size), 0));
  }
  // Loops because one call may take only part of the data. Returns false as soon as a call fails,
  // with part of the data possibly sent.
  bool Write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      const int chunk = static_cast<int>(std::min<size_t>(data.size() - done, 16384));
      const int n = ssl_ != nullptr
                        ? SSL_write(ssl_, data.data() + done, chunk)
                        : static_cast<int>(::send(fd_, data.data() + done,
                                                  static_cast<size_t>(chunk), MSG_NOSIGNAL));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Reads up to the blank line that ends the head; false on EOF or overlong.
  bool ReadHead(std::string& head) {
    char c;
    while (head.size() < 16384) {
      // Reading single bytes leaves whatever follows the blank line in the socket, where Relay can
      // still pick it up after a CONNECT.
      if (Read(&c, 1) != 1) return false;
      head += c;
      if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) return true;
    }
    return false;
  }

 private:
  int fd_;
  SSL* ssl_;
};

namespace {

// Finds a header whatever its case and returns the value in its original case, or an empty string
// when it is absent. The leading line break in the key ties the match to the start of a line, so
// "Authorization" does not match inside "Proxy-Authorization".
std::string Header(const std::string& head, const std::string& name) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
  std::string key = "\r\n" + name + ":";
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
  const size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

std::string Basic(const std::string& login) {
  // Base64 turns every 3 bytes, or part of 3, into 4 characters, and EVP_EncodeBlock adds a
  // terminating NUL. A 9-byte login needs 4 * 3 + 1 = 13 bytes; the call returns 12 and the resize
  // drops the NUL.
  std::string out(4 * ((login.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(login.data()),
                                static_cast<int>(login.size()));
  out.resize(static_cast<size_t>(n));
  return "Basic " + out;
}

std::string Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 407:
      return "Proxy Authentication Required";
    default:
      return "Status";
  }
}

// Text in extra must be whole header lines, each ending in a line break, because it is pasted in
// front of the remaining headers.
std::string Answer(int status, const std::string& extra = {}) {
  return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n" + extra +
         "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// Returns a connected descriptor that the caller must close, or -1.
int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Copies bytes both ways until either side closes.
void Relay(int a, int b, const std::atomic<bool>& stopping) {
  char buf[16384];
  while (!stopping) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    // The 200 ms timeout lets the loop notice stopping_ even when both sides are idle.
    if (::poll(fds, 2, 200) < 0) return;
    for (int i = 0; i < 2; ++i) {
      // Hang-ups and errors also go on to recv, whose result of zero or less then ends the relay.
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      if (::send(fds[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
    }
  }
}

}  // namespace

HttpsFixtureServer::HttpsFixtureServer(HttpsFixtureOptions options)
    : options_(std::move(options)) {}

HttpsFixtureServer::~HttpsFixtureServer() {
  // Workers use ctx_, so they must be joined before it is freed.
  Stop();
  if (ctx_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

bool HttpsFixtureServer::Start(std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  // This setting is process-wide. Conn passes MSG_NOSIGNAL on plain sockets, but SSL_write has no
  // such flag.
  std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up mid-write
  if (!options_.CertFile.empty()) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    ctx_ = ctx;
    if (ctx == nullptr || SSL_CTX_use_certificate_chain_file(ctx, options_.CertFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, options_.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
      return fail("cannot load " + options_.CertFile);
  }
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still zero, so bind picks a free one and getsockname reads it back.
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_, 16) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return fail("cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// Later calls return at once. The acceptor is joined first, so no new worker can appear while the
// list is being taken.
void HttpsFixtureServer::Stop() {
  if (stopping_.exchange(true)) return;
  if (listen_ >= 0) ::shutdown(listen_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Shutdown wakes workers blocked on their sockets; closing the descriptors is left to Serve.
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    workers.swap(workers_);
  }
  // Joined outside the lock, because each worker takes mutex_ at the end of Serve and would
  // otherwise deadlock with this thread.
  for (std::thread& t : workers) t.join();
  if (listen_ >= 0) ::close(listen_);
  listen_ = -1;
}

std::string HttpsFixtureServer::Url(const std::string& path) const {
  return (ctx_ != nullptr ? "https" : "http") + std::string("://127.0.0.1:") +
         std::to_string(port_) + path;
}

std::vector<std::string> HttpsFixtureServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void HttpsFixtureServer::Record(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(std::move(line));
}

void HttpsFixtureServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval tv{10, 0};  // a silent client never holds a thread for long
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::lock_guard<std::mutex> lock(mutex_);
    // Stop may have begun since the loop test, in which case the connection is dropped without a
    // worker.
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_.push_back(fd);
    // Finished threads stay in the list until Stop joins them.
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void HttpsFixtureServer::Serve(int fd) {
  SSL* ssl = nullptr;
  bool ready = true;
  if (ctx_ != nullptr) {
    ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    // After a failed handshake nothing is recorded for the connection.
    if (SSL_accept(ssl) != 1) {  // the client refused our certificate
      SSL_free(ssl);
      ERR_clear_error();
      ready = false;
    }
  }
  if (ready) {
    // The inner block destroys conn, and with it the TLS session, while fd is still open.
    Conn conn(fd, ssl);
    Handle(conn, fd);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Removing and closing under one lock keeps Stop from shutting down a descriptor number that has
  // already been reused.
  open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
  ::close(fd);
}

// The order of the checks sets priority: proxy mode, redirect, login, fixed status, then file.
// Requests are recorded before the answer, so refused ones are listed too.
void HttpsFixtureServer::Handle(Conn& conn, int fd) {
  std::string head;
  if (!conn.ReadHead(head)) return;
  const std::string line = head.substr(0, head.find("\r\n"));
  const size_t sp1 = line.find(' ');
  const size_t sp2 = line.find(' ', sp1 + 1);
  const std::string method = line.substr(0, sp1);
  // For "GET /a.bin HTTP/1.1" the spaces are at 3 and 10, so 6 characters from position 4 give
  // "/a.bin".
  const std::string target =
      sp1 == std::string::npos ? std::string() : line.substr(sp1 + 1, sp2 - sp1 - 1);

  if (!options_.ProxyLogin.empty()) {
    const bool auth = Header(head, "Proxy-Authorization") == Basic(options_.ProxyLogin);
    Record(method + " " + target + (auth ? " auth" : ""));
    if (!auth) {
      conn.Write(Answer(407, "Proxy-Authenticate: Basic realm=\"fixture\"\r\n"));
      return;
    }
    const size_t colon = target.rfind(':');
    const std::string host = target.substr(0, colon);
    // Any other method or host gives -1 and is answered with 404.
    const int upstream = method == "CONNECT" && (host == "127.0.0.1" || host == "localhost")
                             ? ConnectLoopback(std::atoi(target.c_str() + colon + 1))
                             : -1;
    if (upstream < 0) {
      conn.Write(Answer(404));
      return;
    }
    if (conn.Write("HTTP/1.1 200 Connection established\r\n\r\n")) Relay(fd, upstream, stopping_);
    ::close(upstream);
    return;
  }

  const bool auth =
      !options_.Login.empty() && Header(head, "Authorization") == Basic(options_.Login);
  Record(method + " " + target + (auth ? " auth" : ""));
  if (!options_.RedirectTo.empty()) {
    conn.Write(Answer(302, "Location: " + options_.RedirectTo + "\r\n"));
    return;
  }
  if (!options_.Login.empty() && !auth) {
    conn.Write(Answer(401, "WWW-Authenticate: Basic realm=\"fixture\"\r\n"));
    return;
  }
  if (options_.Status != 0) {
    conn.Write(Answer(options_.Status));
    return;
  }
  // The query is cut only for the file lookup; the recorded target keeps it.
  const std::string path = target.substr(0, target.find('?'));
  std::ifstream in(options_.Root + path, std::ios::binary);
  if (method != "GET" || path.find("..") != std::string::npos || !in) {
    conn.Write(Answer(404));
    return;
  }
  const std::string body(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
  out += options_.Chunked ? "Transfer-Encoding: chunked\r\n"
                          : "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!conn.Write(out)) return;
  // Pieces of a tenth of the rate every 100 ms when slow.
  const size_t piece =
      options_.SlowBytesPerSecond > 0
          ? static_cast<size_t>(std::max<long>(1, options_.SlowBytesPerSecond / 10))
          : 16384;
  // At 50000 bytes per second a piece is 5000 bytes. The minimum of 1 keeps the loop advancing for
  // rates below 10.
  for (size_t at = 0; at < body.size() && !stopping_; at += piece) {
    const std::string part = body.substr(at, piece);
    std::string wire = part;
    if (options_.Chunked) {
      char size[32];
      // Chunk sizes are written in hexadecimal, so a full 16384-byte piece is announced as "4000".
      std::snprintf(size, sizeof size, "%zx\r\n", part.size());
      wire = size + part + "\r\n";
    }
    if (!conn.Write(wire)) return;
    if (options_.SlowBytesPerSecond > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The zero-length chunk marks the end of the body, and is sent for an empty file as well.
  if (options_.Chunked) conn.Write("0\r\n\r\n");
}

}  // namespace qv::testing
