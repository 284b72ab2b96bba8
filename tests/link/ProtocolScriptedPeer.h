#pragma once
// Stand-ins for the instrument where the simulator cannot say it: answers and frames that a
// working instrument never sends, and bytes written straight into the port.
#include "link/EquipmentCommands.h"

#include <chrono>
#include <poll.h>
#include <pty.h>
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
        char name[64] = {};
        m_ok = ::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0;
        m_path = name;
        m_thread = std::jthread([this](std::stop_token stop) { Serve(stop); });
    }
    ~ScriptedPeer() {
        m_thread.request_stop();
        m_thread.join();
        ::close(m_master);
        ::close(m_slave);
    }
    bool Ok() const { return m_ok; }
    const std::string& Path() const { return m_path; }

private:
    void Serve(const std::stop_token& stop) {
        std::string input;
        while (!stop.stop_requested() && input.find('\r') == std::string::npos) {
            if (m_sendXon) {
                const char xon = kXon;
                [[maybe_unused]] ssize_t sent = ::write(m_master, &xon, 1);
            }
            pollfd entry{m_master, POLLIN, 0};
            if (::poll(&entry, 1, 5) > 0) {
                char buffer[256];
                const ssize_t count = ::read(m_master, buffer, sizeof buffer);
                if (count > 0) {
                    input.append(buffer, static_cast<size_t>(count));
                }
            }
        }
        ::tcflush(m_master, TCOFLUSH);
        [[maybe_unused]] ssize_t sent = ::write(m_master, m_reply.data(), m_reply.size());
    }

    std::string m_reply;
    bool m_sendXon = true;
    int m_master = -1;
    int m_slave = -1;
    bool m_ok = false;
    std::string m_path;
    std::jthread m_thread;
};

// A bare pseudo-terminal: the test writes into the master what the port then reads. Raw from
// the start, so that bytes sent before the port opens it (XOFF among them) wait in its queue.
class RawTerminal {
public:
    RawTerminal() {
        char name[64] = {};
        m_ok = ::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0;
        m_path = name;
        termios settings{};
        if (m_ok && ::tcgetattr(m_slave, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(m_slave, TCSANOW, &settings);
        }
    }
    ~RawTerminal() {
        ::close(m_master);
        ::close(m_slave);
    }
    bool Ok() const { return m_ok; }
    const std::string& Path() const { return m_path; }
    void Send(const std::string& bytes) const {
        [[maybe_unused]] ssize_t sent = ::write(m_master, bytes.data(), bytes.size());
    }
    // What the port has written so far (waits up to waitMs for the first byte).
    std::string Received(int waitMs) const {
        std::string bytes;
        pollfd entry{m_master, POLLIN, 0};
        while (::poll(&entry, 1, bytes.empty() ? waitMs : 0) > 0) {
            char buffer[256];
            const ssize_t count = ::read(m_master, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<size_t>(count));
        }
        return bytes;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    bool m_ok = false;
    std::string m_path;
};
