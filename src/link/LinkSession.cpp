/*
 * Arbitrates who may use the serial port and controls how it is opened and closed. Acquire and
 * TryAcquire hand out a LinkLease, whose release or destruction frees the link and wakes the
 * waiting jobs. The open variants all end in Open, which remembers a port that refused so that
 * ReopenWhenClosed can try it again. One mutex guards the session's own fields, and it is not held
 * during device calls that open, configure or wait.
 */
#include "link/LinkSession.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "link/LinkIo.h"
#include "link/LinkWaits.h"
#include "link/Serial.h"

#include <optional>

LinkLease::LinkLease(LinkLease&& other) noexcept : m_session(other.m_session) {
    // Clearing the source leaves one lease per hold, so the link is not released a second time
    // when the moved-from object is destroyed.
    other.m_session = nullptr;
}

LinkLease& LinkLease::operator=(LinkLease&& other) noexcept {
    if (this != &other) {
        // A lease already held here is given back before the new one is taken over; without the
        // self-check above, assigning a lease to itself would drop the link.
        Release();
        m_session = other.m_session;
        other.m_session = nullptr;
    }
    return *this;
}

LinkLease::~LinkLease() {
    Release();
}

void LinkLease::Release() {
    if (m_session) {
        m_session->Release();
        m_session = nullptr;
    }
}

int LinkBaudRate(int recordBaud) {
    switch (recordBaud) {
    case 9600:
    case 19200:
    case 115200:
    case 230400:
        return recordBaud;
    default:
        return 115200;
    }
}

LinkSession& LinkSession::Instance() {
    static LinkSession session;
    return session;
}

LinkLease LinkSession::Acquire(const std::string& holder, std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    // The wait unlocks the mutex while it sleeps and returns the predicate's last value. A link
    // that is free is therefore granted even if the stop has already been requested; the empty
    // lease means stopped and still held.
    const bool free = m_released.wait(lock, stop, [this] { return !m_held; });
    --m_waiting;
    if (!free)
        return LinkLease();
    m_held = true;
    m_holder = holder;
    return LinkLease(this);
}

LinkLease LinkSession::TryAcquire(const std::string& holder) {
    std::lock_guard lock(m_mutex);
    if (m_held)
        return LinkLease();
    m_held = true;
    m_holder = holder;
    return LinkLease(this);
}

std::string LinkSession::Holder() const {
    std::lock_guard lock(m_mutex);
    return m_holder;
}

int LinkSession::Waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

void LinkSession::Release() {
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_holder.clear();
    }
    // All waiters wake, but each checks m_held again under the mutex: the first one in takes the
    // link and the others go back to waiting. No order of arrival is kept.
    m_released.notify_all();
}

int32_t LinkSession::Open(const std::string& port, int baud) {
    // Closing first also forgets an earlier refused port, and it means that a failure injected by
    // FailNextOpens leaves the port closed, as a real refusal does.
    Close();
    std::optional<int32_t> refused = TakeFailedOpen();
    const int32_t opened = refused ? *refused : g_SerialPort.Open(port, 0, 0, true);
    if (opened != SerialResult::Success) {
        std::lock_guard lock(m_mutex);
        m_refusedPort = port;
        return opened;
    }
    const int32_t configured = g_SerialPort.Configure(baud, 8, 0, 0);
    g_SerialPort.Purge();
    return configured;
}

int32_t LinkSession::OpenAtRecord() {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    return Open(identity.port, LinkBaudRate(identity.baudRate));
}

int32_t LinkSession::OpenAtRecordWhenClosed() {
    return g_SerialPort.IsOpen() ? SerialResult::Success : OpenAtRecord();
}

int32_t LinkSession::ReopenWhenClosed() {
    if (g_SerialPort.IsOpen())
        return SerialResult::Success;
    // This must be a copy: Open calls Close, which clears m_refusedPort before the port name is
    // used.
    const std::string refused = RefusedPort();
    if (refused.empty())
        return OpenAtRecord();
    return Open(refused, LinkBaudRate(g_pEquipmentInfo->Identity().baudRate));
}

std::string LinkSession::RefusedPort() const {
    std::lock_guard lock(m_mutex);
    return m_refusedPort;
}

void LinkSession::Close() {
    {
        std::lock_guard lock(m_mutex);
        m_refusedPort.clear();
    }
    if (g_SerialPort.IsOpen())
        g_SerialPort.Close();
}

void LinkSession::MarkLineMaySend() {
    std::lock_guard lock(m_mutex);
    m_maySendPort = g_SerialPort.IsOpen() ? g_SerialPort.GetPortPath() : std::string();
}

void LinkSession::AwaitQuietLineWhenMarked() {
    {
        // The lock covers just the check. The wait below can be long, and holding the mutex
        // through it would block Holder, Waiting and Release. A mark for a different port is left
        // in place.
        std::lock_guard lock(m_mutex);
        if (m_maySendPort.empty() || !g_SerialPort.IsOpen() ||
            m_maySendPort != g_SerialPort.GetPortPath()) {
            return;
        }
    }
    const QuietLine line = AwaitQuietLine();
    if (line == QuietLine::Stopped) {
        return;
    }
    {
        // The mark goes even when the instrument is still sending, so the message appears once per
        // mark and the command then proceeds.
        std::lock_guard lock(m_mutex);
        m_maySendPort.clear();
    }
    if (line == QuietLine::StillSending) {
        LogLinkLine("The equipment was still sending after a receive that ended early");
        Prompts().ShowMessage(LanguageText(TextId::EquipmentStillSending) + "\n" +
                                  LanguageText(TextId::ReceiveStoppedHint),
                              LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    }
}

void LinkSession::FailNextOpens(int count, int32_t result) {
    std::lock_guard lock(m_mutex);
    m_opensToFail = count;
    m_failedOpenResult = result;
}

std::optional<int32_t> LinkSession::TakeFailedOpen() {
    std::lock_guard lock(m_mutex);
    // Each Open uses up one injected failure: after a count of 2, two opens fail and the third
    // reaches the device.
    if (m_opensToFail <= 0) {
        return std::nullopt;
    }
    --m_opensToFail;
    return m_failedOpenResult;
}
