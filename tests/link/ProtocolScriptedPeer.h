#pragma once
// Stand-ins for the instrument where the simulator cannot say it: answers and frames that a
// working instrument never sends, and bytes written straight into the port.
#include "link/EquipmentCommands.h"
#include "support/PeerTerminal.h"

#include <chrono>
#include <poll.h>
#include <stop_token>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Sends XON every few milliseconds (unless told not to) until a CR-terminated line comes, then
// the reply, once.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::string reply, bool sendXon = true)
        : m_reply(std::move(reply)), m_sendXon(sendXon) {
        m_thread = std::jthread([this](std::stop_token stop) { Serve(stop); });
    }
    ~ScriptedPeer() {
        m_thread.request_stop();
        m_thread.join();
    }
    bool Ok() const { return m_terminal.IsOpen(); }
    const std::string& Path() const { return m_terminal.SlavePath(); }

private:
    void Serve(const std::stop_token& stop) {
        std::string input;
        while (!stop.stop_requested() && input.find('\r') == std::string::npos) {
            if (m_sendXon) {
                const char xon = kXon;
                [[maybe_unused]] ssize_t sent = ::write(m_terminal.Master(), &xon, 1);
            }
            pollfd entry{m_terminal.Master(), POLLIN, 0};
            if (::poll(&entry, 1, 5) > 0) {
                char buffer[256];
                const ssize_t count = ::read(m_terminal.Master(), buffer, sizeof buffer);
                if (count > 0) {
                    input.append(buffer, static_cast<size_t>(count));
                }
            }
        }
        ::tcflush(m_terminal.Master(), TCOFLUSH);
        [[maybe_unused]] ssize_t sent =
            ::write(m_terminal.Master(), m_reply.data(), m_reply.size());
    }

    std::string m_reply;
    bool m_sendXon = true;
    PtyPair m_terminal;
    std::jthread m_thread;
};

// A bare pseudo-terminal: the test writes into the master what the port then reads. Raw from
// the start, so that bytes sent before the port opens it (XOFF among them) wait in its queue.
class RawTerminal {
public:
    bool Ok() const { return m_terminal.IsOpen(); }
    const std::string& Path() const { return m_terminal.SlavePath(); }
    void Send(const std::string& bytes) const {
        [[maybe_unused]] ssize_t sent = ::write(m_terminal.Master(), bytes.data(), bytes.size());
    }
    // What the port has written so far (waits up to waitMs for the first byte).
    std::string Received(int waitMs) const {
        std::string bytes;
        pollfd entry{m_terminal.Master(), POLLIN, 0};
        while (::poll(&entry, 1, bytes.empty() ? waitMs : 0) > 0) {
            char buffer[256];
            const ssize_t count = ::read(m_terminal.Master(), buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<size_t>(count));
        }
        return bytes;
    }

private:
    PtyPair m_terminal{PtyPair::SlaveMode::Raw};
};
