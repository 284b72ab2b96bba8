// Not a test: the log e-mail's cost against bare references, each printed beside its goal.
//  1. a 16 MiB Day.log mailed through STARTTLS to the loopback peer, against the same number of
//     bytes written over a bare TLS connection to the same kind of server (goal >= 0.8);
//  2. a 1 KiB log's whole dialogue (goal < 50 ms);
//  3. splitting a 100,000-line CSV against reading and decoding it (goal >= 0.5).
#include "core/CsvFields.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/LogMail.h"
#include "core/TextCodec.h"
#include "support/MailTestSetup.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/ScriptedSmtpPeer.h"
#include "support/TestFolders.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so setting the system time during a run does not distort the figure.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The ratio is reference over figure, so higher is better: 2.0 s against a reference of 1.6 s
// gives 0.80. A figure of zero prints 0.00 instead of dividing by it. The goal is only printed,
// never compared, so a miss does not change the exit code.
void Print(const char* what, double figure, double reference, const char* goal) {
    std::printf("%-44s %9.3f s   reference %9.3f s   ratio %.2f   (goal %s)\n", what, figure,
                reference, figure > 0 ? reference / figure : 0.0, goal);
    std::fflush(stdout);
}

std::string LogText(size_t bytes) {
    std::string text;
    // The loop can overshoot by one line. A line is 73 characters plus its number, so 79 with the
    // six digits that 16 MiB reaches, and the 80 spare bytes avoid a reallocation.
    text.reserve(bytes + 80);
    for (int line = 0; text.size() < bytes; ++line)
        text += "Command writing in serial port : *?VR line " + std::to_string(line) +
                "<-->Thu Dec 17 07:55:00 2026\r\n";
    // Cuts the last line wherever it falls, so that the size is exact.
    text.resize(bytes);
    return text;
}

// Five seconds for each stage end a stalled run with an error; they are far above the 50 ms goal
// and do not shape the figures.
SmtpTimeouts BenchTimeouts() {
    SmtpTimeouts timeouts;
    timeouts.connect = std::chrono::seconds(5);
    timeouts.reply = std::chrono::seconds(5);
    timeouts.tlsHandshake = std::chrono::seconds(5);
    timeouts.sendStall = std::chrono::seconds(5);
    return timeouts;
}

// Mails the day log and returns the seconds and the size of the message the peer received.
std::pair<double, size_t> MailDayLog(const TestCertificates& certificates, const std::string& log) {
    WriteText(LogFolder() + "/Day.log", log);
    ScriptedSmtpPeer peer(certificates);
    WriteMailClientSettings(peer.Address(), "support@example.com", "user@example.org", "Bench");
    LogMailRequest request{"bench", {"user", SecretText("password")}, BenchTimeouts()};
    // The log, the peer and the settings are ready by now, so only the sending is timed.
    const auto start = Clock::now();
    if (SendLogByEmail(request) != LogMailResult::Sent)
        throw std::runtime_error("the log e-mail was not sent");
    // Waits for the peer's side too: the time then covers the whole session, and the message is
    // complete before its size is read.
    peer.WaitForSessionEnd();
    // Braces evaluate from left to right, so the time is taken before the message data is fetched.
    return {SecondsSince(start), peer.MessageData().size()};
}

// The zeroed address asks for port 0, so the system picks a free port, and getsockname then tells
// which. The caller owns the returned descriptor and closes it.
int ListenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no loopback socket");
    port = ntohs(address.sin_port);
    return fd;
}

// The same number of bytes over a bare TLS connection to a server that keeps what it reads as the
// scripted peer does (its pending and its recorded bytes), so both sides pay the same server.
double BareTls(const TestCertificates& certificates, size_t bytes) {
    SSL_CTX* serverContext = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(serverContext, certificates.serverCertFile.c_str());
    SSL_CTX_use_PrivateKey_file(serverContext, certificates.serverKeyFile.c_str(),
                                SSL_FILETYPE_PEM);
    int port = 0;
    // Listening starts before the server thread does, so the client's connection waits in the
    // queue even if accept has not been reached yet.
    const int listenFd = ListenOnLoopback(port);
    std::thread server([&] {
        const int fd = ::accept(listenFd, nullptr, nullptr);
        SSL* ssl = SSL_new(serverContext);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            std::string pending;
            std::string recorded;
            char buffer[16384];
            // Ends when SSL_read returns 0 or less, which the client's shutdown below brings
            // about.
            for (int n; (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;) {
                pending.append(buffer, static_cast<size_t>(n));
                recorded.append(buffer, static_cast<size_t>(n));
            }
            // Nothing uses this copy; it is work to be timed, and the join below makes it count.
            const std::string message = pending.substr(0, pending.size());
        }
        SSL_free(ssl);
        ::close(fd);
    });
    // The client's context, connection and handshake count here, since the mail's clock also
    // covers the whole of SendLogByEmail. The server's certificate and key are loaded before it
    // starts.
    const auto start = Clock::now();
    SSL_CTX* clientContext = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(clientContext, certificates.caFile.c_str(), nullptr);
    SSL_CTX_set_verify(clientContext, SSL_VERIFY_PEER, nullptr);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    SSL* ssl = SSL_new(clientContext);
    SSL_set_fd(ssl, fd);
    SSL_set1_host(ssl, "127.0.0.1");
    if (SSL_connect(ssl) != 1)
        throw std::runtime_error("bare TLS handshake failed");
    // 16384 bytes is the most one TLS record can carry, so each full write fills one record.
    const std::string chunk(16384, 'x');
    // The last write takes only the rest: 20000 bytes go out as 16384 and 3616.
    for (size_t sent = 0; sent < bytes; sent += chunk.size())
        SSL_write(ssl, chunk.data(), static_cast<int>(std::min(chunk.size(), bytes - sent)));
    // Tells the server that no more is coming. Without this its read loop, and so the join below,
    // would wait forever.
    SSL_shutdown(ssl);
    ::shutdown(fd, SHUT_WR);
    // The clock stops only after the server has read everything; the last SSL_write may return
    // while bytes still sit in socket buffers.
    server.join();
    const double seconds = SecondsSince(start);
    SSL_free(ssl);
    ::close(fd);
    ::close(listenFd);
    SSL_CTX_free(clientContext);
    SSL_CTX_free(serverContext);
    return seconds;
}

void CsvSplitting(const std::string& folder) {
    // Each line ends in an accented letter in Windows-1252, one byte there and two in UTF-8, so
    // decoding has to change the text and not just copy it.
    std::string csv;
    for (int line = 0; line < 100000; ++line)
        csv += "474250;" + std::to_string(line) + ";DVB-T;-45.5;\"quoted\";caf\xe9\r\n";
    const std::string path = folder + "/bench.csv";
    WriteText(path, csv);

    const auto readStart = Clock::now();
    const std::string decoded = Cp1252ToUtf8(ReadText(path));
    const double reading = SecondsSince(readStart);

    // Reads and decodes again inside this time, so the ratio compares the full job with its first
    // part: at 0.5, splitting costs as much as reading and decoding together.
    const auto splitStart = Clock::now();
    const std::string text = Cp1252ToUtf8(ReadText(path));
    size_t fields = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a line end runs to the end of the text; start then passes the size
        // and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        // Views into text avoid a copy per line. Only the line feed is cut off, so the carriage
        // return is handed over with the line.
        fields += SplitCsvFields(std::string_view(text).substr(start, end - start), ';').size();
        start = end + 1;
    }
    const double splitting = SecondsSince(splitStart);
    Print("100,000-line CSV read, decoded and split", splitting, reading, ">= 0.5");
    // Using both results keeps the compiler from dropping the timed work, and an empty run fails
    // instead of looking fast.
    if (fields == 0 || decoded.empty())
        throw std::runtime_error("nothing split");
}

} // namespace

int main() {
    // Declared first and so destroyed last, after the folders, the prompts and the trust store
    // below.
    const ProcessStateGuard state;
    TestFolders folders("bench-mail");
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    ScriptedPrompts prompts;
    ScopedTrustStore trust(folders.Root().string());
    // MailDayLog writes Day.log straight into this folder, so it has to exist first.
    std::filesystem::create_directories(LogFolder());
    g_bLogEnabled = false;

    // messageBytes is the size the peer received, not the size of the log, so the bare connection
    // carries the same load as the mail did.
    const auto [mail, messageBytes] = MailDayLog(trust.Certificates(), LogText(16u << 20));
    Print("16 MiB Day.log mailed through STARTTLS", mail,
          BareTls(trust.Certificates(), messageBytes), ">= 0.8");

    // Writes a new Day.log and starts a new peer, so nothing of the large session carries over
    // into this figure.
    const auto [small, smallBytes] = MailDayLog(trust.Certificates(), LogText(1024));
    std::printf("%-44s %9.1f ms  (goal < 50 ms; %zu message bytes)\n",
                "1 KiB Day.log: the whole dialogue", small * 1000, smallBytes);
    std::fflush(stdout);

    CsvSplitting(folders.Root().string());
    return 0;
}
