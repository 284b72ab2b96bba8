#include "measure/TerminalBacklog.h"

#include "core/EquipmentInfo.h"
#include "core/TextCodec.h"
#include "measure/TerminalPieces.h"
#include "measure/TerminalSettings.h"

#include <utility>

namespace {

// The line that stands for the dropped bytes, on a line of its own.
std::string LeftOutLine(uint64_t bytes) {
    return "\r\n[" + std::to_string(bytes) + " " + LanguageText(TextId::BytesLeftOut) + "]\r\n";
}

} // namespace

TerminalBacklog::TerminalBacklog(Clock::duration period, size_t bound)
    : m_period(period), m_bound(bound) {}

unsigned TerminalBacklog::BeginSession() {
    std::lock_guard lock(m_mutex);
    Forget();
    m_open = true;
    return ++m_session;
}

void TerminalBacklog::EndSession() {
    std::lock_guard lock(m_mutex);
    Forget();
    m_open = false;
}

void TerminalBacklog::Forget() {
    m_bytes.clear();
    m_front = 0;
    m_lengths.clear();
    m_waiting = 0;
    m_dropped = 0;
    m_leftOutTold = 0;
}

bool TerminalBacklog::Add(unsigned session, const std::vector<std::string>& pieces) {
    std::lock_guard lock(m_mutex);
    if (!m_open || session != m_session || pieces.empty())
        return false;
    const bool wasEmpty = NothingWaits();
    for (const std::string& piece : pieces) {
        m_bytes += piece;
        m_lengths.push_back(static_cast<uint32_t>(piece.size()));
        m_waiting += TerminalPieceWireBytes(piece);
    }
    while (m_waiting > m_bound)
        m_dropped += TerminalPieceWireBytes(TakeOldest());
    // The dropped front goes once it is the larger part, so each byte is moved at most once more.
    if (m_front > m_bytes.size() / 2) {
        m_bytes.erase(0, m_front);
        m_front = 0;
    }
    return wasEmpty;
}

std::string_view TerminalBacklog::TakeOldest() {
    const std::string_view piece(m_bytes.data() + m_front, m_lengths.front());
    m_front += piece.size();
    m_lengths.pop_front();
    m_waiting -= TerminalPieceWireBytes(piece);
    return piece;
}

TerminalBacklog::Step TerminalBacklog::TakeStep(Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    if (NothingWaits())
        return {};
    if (now < m_nextStepAt)
        return {false, {}, m_nextStepAt - now};
    // The step begins with a line for the bytes dropped since the last step. An output that
    // empties takes the lines of earlier drops with it, so its next fill begins with one line for
    // every byte the session has left out.
    std::string leftOut = m_dropped > 0 ? LeftOutLine(m_dropped) : std::string();
    std::vector<size_t> lengths = StepLengths(leftOut);
    TerminalOutputStep output = NextTerminalOutputStep(m_shownChars, lengths);
    if (output.emptyFirst && m_leftOutTold > 0) {
        leftOut = LeftOutLine(m_leftOutTold + m_dropped);
        lengths = StepLengths(leftOut);
        output = {true, NextTerminalOutputStep(0, lengths).pieces};
    }
    Step step;
    step.emptyFirst = output.emptyFirst;
    if (output.emptyFirst)
        m_shownChars = 0;
    for (size_t i = 0; i < output.pieces; ++i) {
        m_shownChars += lengths[i];
        if (i == 0 && !leftOut.empty())
            step.texts.push_back(leftOut);
        else
            step.texts.push_back(TerminalDisplayText(TakeOldest()));
    }
    if (!leftOut.empty()) {
        m_leftOutTold += m_dropped;
        m_dropped = 0;
    }
    m_nextStepAt = now + m_period;
    if (!NothingWaits())
        step.nextIn = m_period;
    return step;
}

// Each byte of a piece is one character of the output; the left-out line, when there is one,
// comes first and counts as what it shows. No more pieces are counted than one fill can hold.
std::vector<size_t> TerminalBacklog::StepLengths(const std::string& leftOut) const {
    std::vector<size_t> lengths;
    size_t candidates = 0;
    if (!leftOut.empty())
        candidates += lengths.emplace_back(Utf8ToUtf16(leftOut).size());
    for (size_t i = 0; i < m_lengths.size() && candidates <= kTerminalOutputLimit; ++i)
        candidates += lengths.emplace_back(m_lengths[i]);
    return lengths;
}
