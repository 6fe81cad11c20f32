/*
 * Checks how the owners of a listening port are found and how a loopback connection behaves.
 * listenerOwners is fed fixed tables in the format of /proc/net/tcp and tcp6, where a distinct uid
 * in each row shows which rows were taken. The other tests open real listeners on free ports and
 * expect the current user as the one owner, for plain IPv4, dual-stack and device-bound sockets.
 */
#include "platform/Socket.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace platform {
namespace {

// Lines in the kernel's format: port 0x1F90 = 8080.
const char* kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1 0 100 0 0 10 0\n"
    "   1: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 2 1 0 100 0 0 10 0\n"
    "   3: 0A000005:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1003        0 4 1 0 100 0 0 10 0\n"
    "   4: 0100007F:1F91 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1004        0 5 1 0 100 0 0 10 0\n"
    "   5: garbage\n"
    "   6: 0100007F:1F90 0100007F:C000 01 00000000:00000000 00:00000000 00000000  1002        0 3 1 0 100 0 0 10 0\n"
    "   7: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1005        0 6 1 0 100 0 0 10 0\n";
const char* kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  2000        0 1 1 0\n"
    "   1: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  2001        0 2 1 0\n"
    "   2: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  2002        0 3 1 0\n"
    "   3: 20010DB8000000000000000000000001:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  2003        0 4 1 0\n";

// Binds `listener` to `address` (port 0: a free one), listens, and gives the port.
template <class Address>
int listenOnFreePort(int listener, Address address) {
  // EXPECT rather than ASSERT, because a fatal assertion can only return from a function without a
  // result.
  EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(listener, 1), 0);
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
  return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);  // where IPv6 keeps its port too
}

// State 0A is listening and 01 an established connection. The row of uid 1002 ends the listening
// section, so 1005 is not reported although its address and port match; the garbage row before it
// is passed over.
TEST(ListenerOwners, OnlyListenersOnThePortThatLoopbackReaches) {
  // Listening on 127.0.0.1 and 0.0.0.0; not another interface, not another
  // port, nothing after the listening section.
  EXPECT_THAT(listenerOwners(kTcp, 8080), ElementsAre(1000u, 1001u));
  EXPECT_THAT(listenerOwners(kTcp6, 8080), ElementsAre(2000u, 2001u, 2002u));
  EXPECT_THAT(listenerOwners(kTcp, 8081), ElementsAre(1004u));
  EXPECT_THAT(listenerOwners(kTcp, 9), IsEmpty());
  EXPECT_THAT(listenerOwners("", 8080), IsEmpty());
}

TEST(Socket, ConnectsToALoopbackListenerThatThisUserOwns) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = listenOnFreePort(listener, address);

  EXPECT_THAT(loopbackListenerOwners(port), ::testing::Optional(ElementsAre(currentUserId())));
  EXPECT_THAT(tableListenerOwners(port), ::testing::Optional(ElementsAre(currentUserId())));
  Socket socket = Socket::connectLoopback(port);
  EXPECT_EQ(socket.port(), port);
  EXPECT_GT(socket.localPort(), 0);
  EXPECT_EQ(socket.toString(), "Socket[addr=localhost/127.0.0.1,port=" + std::to_string(port) +
                                   ",localport=" + std::to_string(socket.localPort()) + "]");
  socket.close();
  // A second close must do no harm.
  socket.close();
  EXPECT_TRUE(socket.isClosed());

  ::close(listener);
  // An empty list says that the lookup worked and found no listener; a failed lookup would have no
  // value at all.
  EXPECT_THAT(loopbackListenerOwners(port), ::testing::Optional(IsEmpty()));
  EXPECT_THROW(Socket::connectLoopback(port), zelk::lang::IOException);
  // Ports end at 65535. Cut to 16 bits, 70000 would become 4464 and might reach some other
  // listener, so it has to be refused.
  EXPECT_THROW(Socket::connectLoopback(70000), zelk::lang::IOException);
}

// The daemon's runtime listens on an IPv6 socket that also takes IPv4.
TEST(Socket, FindsTheOwnerOfADualStackListener) {
  int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
  int off = 0;
  ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_any;
  int port = listenOnFreePort(listener, address);

  EXPECT_THAT(loopbackListenerOwners(port), ::testing::Optional(ElementsAre(currentUserId())));
  ::close(listener);
}

// A listener bound to the loopback device takes loopback connections too.
TEST(Socket, FindsTheOwnerOfAListenerBoundToTheLoopbackDevice) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The length 3 counts the terminating zero of "lo". The system may refuse the option to an
  // unprivileged user, in which case there is nothing to test.
  if (::setsockopt(listener, SOL_SOCKET, SO_BINDTODEVICE, "lo", 3) != 0) {
    ::close(listener);
    GTEST_SKIP() << "cannot bind a socket to a device here";
  }
  // The address stays zero, the wildcard, so only the device ties this listener to loopback.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  int port = listenOnFreePort(listener, address);

  EXPECT_THAT(loopbackListenerOwners(port), ::testing::Optional(ElementsAre(currentUserId())));
  ::close(listener);
}

}  // namespace
}  // namespace platform
