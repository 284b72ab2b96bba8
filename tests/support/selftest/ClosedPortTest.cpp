// The refused server address of the tests stays refused while other test programs run beside
// them: none of their servers can take its port and answer in its place.
#include "support/HttpTestServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

TEST(ClosedLoopbackPort, NoOtherSocketCanListenThereAndConnectionsAreRefused) {
    const uint16_t port = ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(ClosedLoopbackPort(), port);

    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(other, 0);
    const int yes = 1;
    ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = LoopbackAddress(port);
    EXPECT_NE(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << "another server could listen at the refused address";
    EXPECT_EQ(errno, EADDRINUSE);
    ::close(other);

    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    EXPECT_NE(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
    ::close(client);
}
