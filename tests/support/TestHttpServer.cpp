/*
 * Runs loopback servers that let tests see how a client copes with normal, broken and missing
 * answers. One serves HTTP through httplib; the others work on raw sockets from a shared listening
 * helper. A server is ready once its constructor returns, because the port is known by then. Where
 * a background thread does the answering, the test's thread shares state with it through a mutex
 * or atomics, and the destructor ends and joins that thread before the object's members go away.
 */
#include "support/TestHttpServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/toolbox/Files.hpp"
#include "resolver/Checksum.hpp"

namespace zelk::test {

std::string sha1Hex(const std::string& text) {
  resolver::Sha1 sha;
  sha.update(text.data(), text.size());
  return sha.hex();
}

TestHttpServer::TestHttpServer() {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
  // One pattern takes every GET path, so the choice between routes and folder is made in handle(),
  // and routes can be added while the server runs.
  server_.Get(".*", handler);
  // Binding comes before the thread starts, so port_ is set before any request can arrive.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() {
  // Stopping makes listen_after_bind() return; without it the join would wait forever.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void TestHttpServer::serveDirectory(const std::filesystem::path& root, bool makeChecksums) {
  std::lock_guard lock(mutex_);
  root_ = root;
  makeChecksums_ = makeChecksums;
}

void TestHttpServer::route(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(handler);
}

void TestHttpServer::catchAll(Handler handler) {
  std::lock_guard lock(mutex_);
  catchAll_ = std::move(handler);
}

int TestHttpServer::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // A lookup with find leaves the map unchanged, and a path never requested counts as 0.
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

int TestHttpServer::totalHits() const {
  std::lock_guard lock(mutex_);
  int total = 0;
  for (const auto& [path, count] : hits_) total += count;
  return total;
}

std::vector<std::string> TestHttpServer::requestLog() const {
  std::lock_guard lock(mutex_);
  return log_;
}

namespace {
std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::error_code ec;
  // With the error code, a missing file gives false instead of an exception; a folder also ends up
  // as nullopt.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return zelk::toolbox::readWholeFile(file);
}
}  // namespace

void TestHttpServer::handle(const httplib::Request& request, httplib::Response& response) {
  Handler special;
  std::filesystem::path root;
  bool makeChecksums;
  {
    // Copies what the answer needs and then releases the lock, so a handler may itself call hits()
    // or route() without deadlocking on mutex_. The request is counted before it is answered, so
    // 404s count too.
    std::lock_guard lock(mutex_);
    ++hits_[request.path];
    log_.push_back(request.method + " " + request.path);
    if (catchAll_)
      special = catchAll_;
    else if (auto it = routes_.find(request.path); it != routes_.end())
      special = it->second;
    root = root_;
    makeChecksums = makeChecksums_;
  }
  if (special) {
    special(request, response);
    return;
  }
  // The root is empty until serveDirectory() is called. Any ".." is refused, even inside a name
  // such as "/a..b".
  if (root.empty() || request.path.find("..") != std::string::npos) {
    response.status = 404;
    return;
  }
  // The leading slash must go, since joining an absolute path would replace root: "/srv" and
  // "/a/b.jar" give "/srv/a/b.jar".
  std::filesystem::path file = root / request.path.substr(1);
  if (auto content = readFile(file)) {
    response.set_content(*content, "application/octet-stream");
    return;
  }
  // Reached only when no such file exists, so a stored checksum wins over a computed one. A
  // request for "a.jar.sha1" hashes "a.jar".
  const std::string suffix = ".sha1";
  if (makeChecksums && file.string().size() > suffix.size() &&
      file.string().compare(file.string().size() - suffix.size(), suffix.size(), suffix) == 0) {
    std::string original = file.string().substr(0, file.string().size() - suffix.size());
    if (auto content = readFile(original)) {
      response.set_content(sha1Hex(*content), "text/plain");
      return;
    }
  }
  response.status = 404;
}

namespace {

// A listening socket on 127.0.0.1 at an ephemeral port.
int listenOnLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which asks the system for a free one; getsockname() then reads back its
  // choice.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(fd, 16);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// The next connection, or -1 after 50 ms without one.
int acceptSoon(int fd) {
  // The short wait lets the accept loops look at running_ again, so an idle server's destructor is
  // held up for about 50 ms at most.
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 50) <= 0) return -1;
  return ::accept(fd, nullptr, nullptr);
}

}  // namespace

ClosingServer::ClosingServer() {
  fd_ = listenOnLoopback(port_);
  thread_ = std::thread([this] {
    while (running_) {
      int client = acceptSoon(fd_);
      if (client < 0) continue;
      ++accepted_;
      // A plain close would end the stream in an orderly way, which a client sees as an empty
      // reply and not as a reset.
      linger reset{1, 0};  // close with RST
      ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(client);
    }
  });
}

ClosingServer::~ClosingServer() {
  // The thread uses fd_ until it ends, so the join must come before the close.
  running_ = false;
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
}

SilentServer::SilentServer() {
  // The second listen() shrinks the queue of the same socket, and the filler connection then takes
  // up the room. No thread is needed, as the kernel completes the filler's handshake by itself.
  fd_ = listenOnLoopback(port_);
  ::listen(fd_, 0);  // room for one connection that is never accepted
  filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port_));
  ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

SilentServer::~SilentServer() {
  ::close(filler_);
  ::close(fd_);
}

CannedServer::CannedServer(std::vector<std::string> responses) : responses_(std::move(responses)) {
  fd_ = listenOnLoopback(port_);
  // Connections are handled one at a time, so responses go out in the order in which clients are
  // accepted.
  thread_ = std::thread([this] {
    while (running_) {
      int client = acceptSoon(fd_);
      if (client < 0) continue;
      std::string head;
      char buffer[4096];
      // Reads up to the blank line that ends the head. A client that closes or stays quiet for 2
      // seconds ends the loop early, yet its partial head is still recorded and a response used
      // up.
      while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
      }
      std::string response;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
        if (next_ < responses_.size()) response = responses_[next_++];
      }
      for (size_t sent = 0; sent < response.size();) {
        // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client's
        // early close into an error return instead of a signal that would end the test process.
        ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(client);
    }
  });
}

CannedServer::~CannedServer() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
}

std::vector<std::string> CannedServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace zelk::test
