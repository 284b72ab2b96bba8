// The log e-mail against an SMTP server that is not ours (Debian's python3-aiosmtpd), with
// STARTTLS and AUTH LOGIN required: Python's e-mail parser must find the text and Day.log whole.
#include "MailDialogueFixture.h"
#include "core/DayLog.h"
#include "support/EventBound.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; through it the child gets the test's own
// environment.
extern char** environ;

namespace {

// The interpreter that can import aiosmtpd (a Python of one's own may stand first on the PATH).
std::string PythonWithAiosmtpd() {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string command =
            std::string(candidate) + " -c 'import aiosmtpd' >/dev/null 2>&1";
        // The status is 0 only if the interpreter was found and the import worked; the shell
        // reports a missing program as a failure too.
        if (std::system(command.c_str()) == 0)
            return candidate;
    }
    return {};
}

// Runs the SMTP sink script as a child process for as long as the object lives. The child prints
// its port as the first line of its standard output, which the constructor waits for. When the
// pipe, the spawn or the reading fails, Port() stays 0, and the test has to check for that.
class SinkProcess {
public:
    SinkProcess(const std::string& python, const std::vector<std::string>& arguments) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicate on standard output does not inherit O_CLOEXEC, so it survives the exec
        // while the child's copies of both original pipe ends close.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        std::vector<std::string> all = {python, std::string(VELMORA3_SOURCE_DIR) +
                                                    "/tests/support/smtp_sink.py"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // These pointers lead into the strings of all, so they are taken only after the last
        // insertion, which could have moved the strings.
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // A failed spawn leaves the process id unspecified; -1 keeps the destructor from
        // signalling or waiting for a process that is not its own.
        if (posix_spawnp(&m_pid, python.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        // The parent's write end is closed by now, so a child that dies early shows up as end of
        // file instead of silence until the deadline.
        m_port = ReadPort(pipeFds[0]);
        ::close(pipeFds[0]);
    }
    // The wait after the signal reaps the child, so no zombie is left behind.
    ~SinkProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }

private:
    static int ReadPort(int fd) {
        std::string line;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventBoundMs);
        while (line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fd, POLLIN, 0};
            // Waiting in slices of 100 ms lets the loop look at the deadline again; a time-out and
            // an interrupted poll both just go round once more.
            if (::poll(&entry, 1, 100) <= 0)
                continue;
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<size_t>(n));
        }
        // Parsing stops at the line end, so "40123\n" gives 40123; an empty or non-numeric line
        // gives 0.
        return std::atoi(line.c_str());
    }

    pid_t m_pid = -1;
    int m_port = 0;
};

// The sink writes its files in another process, so they may appear only after the client's send
// has returned.
bool WaitForFile(const std::string& path) {
    return AwaitCondition([&path] { return std::filesystem::exists(path); });
}

} // namespace

class AiosmtpdServer : public MailDialogueFixture {};

TEST_F(AiosmtpdServer, TheParserFindsTheDescriptionAndDayLogByteForByte) {
    const std::string python = PythonWithAiosmtpd();
    if (python.empty())
        GTEST_SKIP() << "python3-aiosmtpd is not installed (tools/install-deps.sh installs it)";
    const std::string out = (m_root / "received").string();
    std::filesystem::create_directories(out);
    const SinkProcess sink(python, {m_trust.Certificates().serverCertFile,
                                    m_trust.Certificates().serverKeyFile, kUser, kPassword, out});
    ASSERT_GT(sink.Port(), 0) << "the sink did not start";
    WriteMailClientSettings("127.0.0.1:" + std::to_string(sink.Port()), kTo, kFrom, "Velmora3 log");
    // Holds control bytes, bytes above 127 and a line with a lone dot, which would end an SMTP
    // message if it were sent as it stands.
    std::string log = "Binary \x01\x02\xE9\xFF and lines\r\n.\r\n";
    for (int i = 0; i < 2000; ++i)
        log += "Line " + std::to_string(i) + " of the day<-->Tue Mar  9 17:05:09 2010\r\n";
    WriteText(LogFolder() + "/Day.log", log);

    const std::string description = "The monitor froze.\n.\n\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC\n";
    // A real server in another process, on a machine that may be busy: its replies are waited
    // for with the generous bound, not the fast time-outs of the scripted peer.
    SmtpTimeouts generous;
    generous.connect = generous.reply = generous.tlsHandshake = generous.sendStall =
        std::chrono::milliseconds(kEventBoundMs);
    ASSERT_EQ(Send(description, generous), LogMailResult::Sent) << WholeLog();
    ASSERT_TRUE(WaitForFile(out + "/envelope.txt"));

    std::string text = ReadText(out + "/text.txt");
    // Mail lines end in CR LF while the description uses LF alone, so the CRs are dropped before
    // comparing.
    std::erase(text, '\r');
    // The blank line before each attachment's boundary belongs to the text part.
    EXPECT_EQ(text, description + "\n");
    const std::string attached = ReadText(out + "/attachment.bin");
    // The log may have grown since it was attached, so only as much of it as was attached is
    // compared.
    EXPECT_EQ(attached, WholeLog().substr(0, attached.size()));
    // An empty attachment would pass the check above; this one demands the whole log written
    // before the send.
    EXPECT_EQ(attached.substr(0, log.size()), log);
    EXPECT_EQ(ReadText(out + "/envelope.txt"), std::string(kFrom) + "\n" + std::string(kTo) + "\n");
}
