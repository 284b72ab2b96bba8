// Linked into every test program: a test that runs longer than VELMORA3_TEST_HANG_SECONDS hangs.
// The watchdog then names it, prints the stacks of all its threads (through gdb, when the machine
// has it) and aborts, so that a hang fails with the place it waits at instead of running into the
// time-out of CTest, which shows nothing. The end of the program after its last test is bounded
// alike.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kHangBound{VELMORA3_TEST_HANG_SECONDS};
// gdb on a busy machine takes a while to attach and walk the threads; never longer than this.
constexpr std::chrono::seconds kStackDumpBound{45};

void WriteError(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// The stacks of every thread of this process, from a debugger started for it.
void PrintAllStacks() {
    // Yama may allow tracing only by ancestors; the debugger is a child.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(::getpid());
    const pid_t debugger = ::fork();
    if (debugger == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execlp("gdb", "gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "thread apply all bt",
                 static_cast<char*>(nullptr));
        WriteError("(gdb could not be started: no stacks)\n");
        ::_exit(127);
    }
    if (debugger < 0)
        return;
    const Clock::time_point end = Clock::now() + kStackDumpBound;
    while (::waitpid(debugger, nullptr, WNOHANG) == 0) {
        if (Clock::now() > end) {
            ::kill(debugger, SIGKILL);
            ::waitpid(debugger, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// What runs and until when it may; made once and never destroyed, so that the watching thread
// outlives GoogleTest's own objects at the end of the program.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::string what; // empty while nothing is watched
    Clock::time_point deadline;
    unsigned generation = 0;

    void Arm(std::string running) {
        {
            std::lock_guard lock(mutex);
            what = std::move(running);
            deadline = Clock::now() + kHangBound;
            ++generation;
        }
        changed.notify_all();
    }

    [[noreturn]] void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (what.empty()) {
                changed.wait(lock);
                continue;
            }
            const unsigned watched = generation;
            if (changed.wait_until(lock, deadline, [&] { return generation != watched; }))
                continue;
            WriteError("\n[ WATCHDOG ] " + what + " still runs after " +
                       std::to_string(kHangBound.count()) +
                       " s: it hangs. The stacks of its threads follow.\n");
            PrintAllStacks();
            std::abort();
        }
    }
};

// Held by a pointer that lives as long as the process, so that leak checkers see it kept.
Watch& TheWatch() {
    static Watch* const watch = new Watch;
    return *watch;
}

class Watchdog : public testing::EmptyTestEventListener {
public:
    Watchdog() : m_watch(TheWatch()) {
        std::thread([&watch = m_watch] { watch.Run(); }).detach();
    }

    void OnTestStart(const testing::TestInfo& test) override {
        m_watch.Arm(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const testing::TestInfo&) override { m_watch.Arm({}); }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        m_watch.Arm("the end of the test program");
    }

private:
    Watch& m_watch;
};

// GoogleTest owns the listener.
[[maybe_unused]] const bool g_watchdogInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

} // namespace
