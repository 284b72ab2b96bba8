#pragma once
// A FIFO for tests of code that must never open one: an open to read waits for a writer for
// ever. The watch opens the FIFO to write whenever a reader holds it, so a faulty read comes back
// at once (finding an empty file) instead of holding the test, and the test can ask whether it
// happened.
#include <atomic>
#include <string>
#include <thread>

class WatchedFifo {
public:
    explicit WatchedFifo(std::string path);
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    const std::string& Path() const { return m_path; }
    bool Made() const { return m_made; }
    // True once something opened the FIFO to read.
    bool WasOpened() const { return m_opened; }

private:
    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_opened{false};
    std::jthread m_watch; // last: stopped and joined before the members it reads go
};
