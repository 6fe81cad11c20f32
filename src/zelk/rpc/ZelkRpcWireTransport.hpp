#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/json/Codec.hpp"
#include "base/json/CompactStream.hpp"
#include "zelk/api/internal/PathAliasing.hpp"
#include "zelk/rpc/LineStreams.hpp"

namespace zelk::rpc {

// One compact JSON document per line over a pair of text streams. It knows no
// message kinds: values go out and come in through their codecs.
class ZelkRpcWireTransport {
 public:
  ZelkRpcWireTransport(std::string name, std::unique_ptr<LineReader> serverToClient,
                       std::unique_ptr<PrintStream> clientToServer)
      : name_(std::move(name)),
        serverToClient_(std::move(serverToClient)),
        clientToServer_(std::move(clientToServer)) {}

  const std::string& name() const { return name_; }

  // Renders the value compactly (UTF-8 kept, keys in the writer's order; any
  // path as its raw absolute text) and sends it as one line, in pieces as it
  // is written.
  template <class T>
  void writeSerialized(const T& message) {
    api::internal::PathAliasing::withRawPathSerializer(
        [&] { writeLine([&](json::CompactStream& out) { json::stream(message, out); }); });
  }

  // Prints the text and a line feed and flushes, as one step no other write
  // can break into.
  void write(const std::string& line);

  // The next line without its terminator, or none at the end of the stream.
  std::optional<std::string> read();

  // The next message, skipping empty lines; none at the end of the stream,
  // after "Transport wire broken." went to `log`. A line that does not decode
  // fails with the JSON path of the failing value.
  template <class T>
  std::optional<T> readAndTryToParse(const std::function<void(const std::string&)>& log) {
    std::string_view line;
    if (!nextLine(line, log, {})) return std::nullopt;
    return json::read<T>(line);
  }

  // The next line that is not empty, undecoded, as a view valid until the
  // next read; false at the end of the stream, after "Transport wire broken."
  // went to `log`. `beforeWaiting`, when set, runs whenever the read is about
  // to wait for the peer.
  bool nextLine(std::string_view& line, const std::function<void(const std::string&)>& log,
                const std::function<void()>& beforeWaiting);

  // Closes the reader, then the writer.
  void close();

 private:
  // Sends what `body` writes and a line feed, as one step no other write can
  // break into.
  void writeLine(const std::function<void(json::CompactStream&)>& body);

  std::string name_;
  std::unique_ptr<LineReader> serverToClient_;
  std::unique_ptr<PrintStream> clientToServer_;
  std::mutex writeSynchronizer_;
};

}  // namespace zelk::rpc
