#pragma once

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelk::test {

// An HTTP server on 127.0.0.1 at an ephemeral port, for the life of the
// object. It serves a folder (with "<file>.sha1" made up on the fly for files
// that have none, when asked) and routes that a test adds on top; every
// request's path is counted.
class TestHttpServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

  void serveDirectory(const std::filesystem::path& root, bool makeChecksums);
  // Answers requests for `path` (such as "/a/b.jar"); takes precedence over the folder.
  void route(const std::string& path, Handler handler);
  // Answers every request, before routes and the folder (a proxy, say).
  void catchAll(Handler handler);

  int hits(const std::string& path) const;
  int totalHits() const;
  std::vector<std::string> requestLog() const;

 private:
  void handle(const httplib::Request& request, httplib::Response& response);

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::filesystem::path root_;
  bool makeChecksums_ = false;
  std::map<std::string, Handler> routes_;
  Handler catchAll_;
  std::map<std::string, int> hits_;
  std::vector<std::string> log_;
};

// A TCP listener on 127.0.0.1 that accepts connections and closes them at
// once, without a byte: a connection reset as a client sees it.
class ClosingServer {
 public:
  ClosingServer();
  ~ClosingServer();
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int accepted() const { return accepted_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> running_{true};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// A TCP listener on 127.0.0.1 whose queue of connections is full: the system
// leaves a client's connection unanswered, as a silent host does.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1, filler_ = -1;
  int port_ = 0;
};

// A TCP listener on 127.0.0.1 that answers each connection with the next of
// `responses` (the raw bytes of an HTTP response), whatever it asks, then
// closes it; after the last, connections are closed without an answer. Each
// request's head is kept.
class CannedServer {
 public:
  explicit CannedServer(std::vector<std::string> responses);
  ~CannedServer();
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() const;

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> running_{true};
  mutable std::mutex mutex_;
  std::vector<std::string> responses_, requests_;
  size_t next_ = 0;
  std::thread thread_;
};

// The SHA-1 of a text, as hex.
std::string sha1Hex(const std::string& text);

}  // namespace zelk::test
