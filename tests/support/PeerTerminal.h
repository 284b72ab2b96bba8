#pragma once
// Pseudo-terminals for the tests: both ends held by a test, the side of a peer that serves one,
// and the event that wakes the peer's poll when a test hands it work.
#include <string>

// Both ends of a pseudo-terminal, closed when it goes: the test holds the master, a port under
// test opens the slave's path. The slave descriptor stays open too, so that the master does not
// hang up while no port has it open.
class PtyPair {
public:
    // Raw: nothing is echoed or translated before the port sets the line up, so that bytes sent
    // before it opens (XOFF among them) wait in its queue as they are.
    enum class SlaveMode { AsOpened, Raw };

    explicit PtyPair(SlaveMode mode = SlaveMode::AsOpened);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // False when no pseudo-terminal could be made.
    bool IsOpen() const { return m_slave >= 0; }
    int Master() const { return m_master; }
    int Slave() const { return m_slave; }
    const std::string& SlavePath() const { return m_slavePath; }
    // Hangs up the line, as an instrument that goes away.
    void CloseMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// Opens a pseudo-terminal: the master non-blocking; a slave descriptor of the peer's own, raw
// (nothing is echoed before the host sets the line up) and kept open so that the master does not
// hang up while no host has the port open; both closed on exec. False, both -1, when none could
// be made.
bool OpenPeerTerminal(int& master, int& slave, std::string& slavePath);

// Closes the master, which hangs the line up, and keeps the slave descriptor for the rest of the
// test program: a terminal's number goes to the next terminal made, in any program, once its last
// descriptor closes, and a port under test that opened the old path again would take another
// test's instrument. Both are -1 afterwards.
void ClosePeerTerminal(int& master, int& slave);

// An event descriptor for poll (-1 when none could be made); signalling -1 does nothing.
int OpenWakeEvent();
void SignalWake(int wakeFd);
// Takes the signals that woke the poll, so that the next poll waits again.
void DrainWake(int wakeFd);
