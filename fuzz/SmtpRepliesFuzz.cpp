// The mail dialogue's reply reader against a server on 127.0.0.1 that sends the input as all it
// has to say, then closes its side. Every reply taken as the one expected ends in a last line
// that carries the expected code, and no reply is kept beyond the reply bound.
#include "FuzzInput.h"
#include "core/DayLog.h"
#include "core/SmtpConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// The listening socket, made once; each input is one connection.
class ScriptedMailServer {
public:
    ScriptedMailServer() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 4) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
    }
    ~ScriptedMailServer() { ::close(m_socket); }
    ScriptedMailServer(const ScriptedMailServer&) = delete;
    ScriptedMailServer& operator=(const ScriptedMailServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Takes one connection: sends the talk, closes the sending side, reads until the client is
    // gone.
    void Serve(std::string_view talk) const {
        const int connection = ::accept(m_socket, nullptr, nullptr);
        if (connection < 0)
            return;
        for (size_t sent = 0; sent < talk.size();) {
            const ssize_t written =
                ::send(connection, talk.data() + sent, talk.size() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                break;
            sent += static_cast<size_t>(written);
        }
        ::shutdown(connection, SHUT_WR);
        char buffer[4096];
        while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(connection);
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

class CheckedConnection : public CSMTPConnection {
public:
    using CSMTPConnection::CSMTPConnection;

    bool ReadResponse(int expectedCode) override {
        const bool matched = CSMTPConnection::ReadResponse(expectedCode);
        const std::string& reply = LastReplyText();
        FuzzCheck(reply.size() <= kMaxReplyBytes, "a reply beyond the reply bound");
        if (matched) {
            const size_t lastLine = reply.rfind("\r\n");
            const std::string last =
                lastLine == std::string::npos ? reply : reply.substr(lastLine + 2);
            FuzzCheck(LastReplyCode() == expectedCode &&
                          last.starts_with(std::to_string(expectedCode)) &&
                          (last.size() == 3 || last[3] != '-'),
                      "a reply taken for " + std::to_string(expectedCode) + ": " + last);
        }
        return matched;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bLogEnabled = false;
    static const ScriptedMailServer server;
    const std::string_view talk = FuzzText(data, size);
    std::jthread peer([&] { server.Serve(talk); });
    SmtpTimeouts timeouts;
    timeouts.connect = std::chrono::milliseconds(2000);
    timeouts.reply = std::chrono::milliseconds(2000);
    timeouts.tlsHandshake = std::chrono::milliseconds(2000);
    {
        CheckedConnection connection(timeouts);
        MailAccount account{"user", SecretText("password")};
        connection.Connect(server.Address(), account);
    }
    ReplyAdvertises(std::string(talk), "STARTTLS");
    return 0;
}
