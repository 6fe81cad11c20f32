#include "platform/Io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

// A text of `size` bytes in which a lost or moved piece shows.
std::string numbered(size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += std::to_string(i) + "\n";
  text.resize(size);
  return text;
}

// What a reader that takes 4 KiB a millisecond gets while `write` runs on a
// non-blocking descriptor; whether `write` reported success.
template <class Write>
std::pair<std::string, bool> slowlyRead(Descriptor readEnd, Descriptor writeEnd, Write write) {
  ::fcntl(writeEnd.get(), F_SETFL, ::fcntl(writeEnd.get(), F_GETFL) | O_NONBLOCK);
  std::string read;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(readEnd.get(), buffer, sizeof buffer)) > 0;) {
      read.append(buffer, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  bool written = write(writeEnd.get());
  writeEnd.reset();
  reader.join();
  return {read, written};
}

TEST(WriteAll, WaitsForANonBlockingPipeOrSocketToTakeEveryByte) {
  const std::string text = numbered(1 << 20);
  auto writeAllOf = [&](int fd) { return writeAll(fd, text.substr(0, 100)) && writeAll(fd, text.substr(100)); };
  Pipe pipe = Pipe::make();
  SocketPair sockets = SocketPair::make();
  for (auto [read, written] : {slowlyRead(std::move(pipe.read), std::move(pipe.write), writeAllOf),
                               slowlyRead(std::move(sockets.first), std::move(sockets.second), writeAllOf)}) {
    EXPECT_TRUE(written);
    EXPECT_EQ(read.size(), text.size());
    EXPECT_TRUE(read == text) << "bytes lost or out of order";  // (no diff of a megabyte)
  }
}

}  // namespace
}  // namespace platform
