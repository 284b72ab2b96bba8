#include "support/WatchedFifo.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A non-blocking open to write succeeds only while a reader holds the FIFO open.
WatchedFifo::WatchedFifo(std::string path) : m_path(std::move(path)) {
    m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
    m_watch = std::jthread([this](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}
