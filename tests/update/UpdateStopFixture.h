#pragma once
// The update fixture for runs that are stopped: the scaled table, except that the handshake waits
// and the short reads last as long as the instrument's own, so that without the stop none of
// them would end within the bound. Package files for long sends, and helpers that wait for a
// moment of the run and check what reached the instrument.
#include "link/EquipmentCommands.h"
#include "support/EventBound.h"
#include "update/BlockFraming.h"
#include "update/ImageFiles.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

inline constexpr std::chrono::milliseconds kStopBound{150};
inline constexpr std::chrono::milliseconds kReportLimit{20000};
// How long a job is left in the wait it has entered before it is asked to stop.
inline constexpr std::chrono::milliseconds kInsideTheWait{30};
inline constexpr int kLongImageLines = 2000;
inline constexpr size_t kResourceBytes = kNormalBlockSize * 1000;
inline constexpr size_t kBootResourceBytes = kBootBlockSize * 10;

// The lines of an image without their line ends.
inline std::vector<std::string> RecordLines(const std::string& image) {
    std::vector<std::string> lines;
    std::istringstream stream(image);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line.substr(0, line.find('\r')));
    return lines;
}

inline std::vector<std::string> Prefixed(const std::string& prefix,
                                         std::vector<std::string> lines) {
    for (std::string& line : lines)
        line = prefix + line;
    return lines;
}

// The bytes of the resource files: a pattern any prefix of which can be checked.
inline std::string PatternBytes(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    return bytes;
}

// Polls the condition; false when it did not hold within the event bound.
inline bool WaitUntil(const std::function<bool()>& condition) {
    return AwaitCondition(condition);
}

template <typename T> bool IsPrefixOf(const std::vector<T>& part, const std::vector<T>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

class UpdateStopFixture : public UpdateTestFixture {
protected:
    void SetUp() override {
        UpdateTestFixture::SetUp();
        LinkTiming timing = LinkTiming::Scaled(kTimingDivisor);
        const LinkTiming real;
        timing.xonTimeoutMs = real.xonTimeoutMs;
        timing.ackTimeoutMs = real.ackTimeoutMs;
        timing.shortReadPerByteMs = real.shortReadPerByteMs;
        timing.shortReadConstantMs = real.shortReadConstantMs;
        SetLinkTiming(timing);
        WritePackageFile("fw.s19", m_motorola);
        WritePackageFile("fw.hex", m_intel);
        WritePackageFile("logo.bmp", PatternBytes(kResourceBytes));
        WritePackageFile("big.bmp", PatternBytes(kBootResourceBytes));
    }

    static bool LoggedContaining(const std::string& part) {
        for (const std::string& entry : LogEntries())
            if (entry.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Writes a command without handshake at the instrument's baud and tells whether the
    // instrument took it as a line of its own, which it would not after a cut line.
    bool NextLineArrivesWhole() {
        m_simulator->SetStalled(false);
        m_simulator->SetNoXoff(false);
        if (!m_simulator->WaitUntilHostOutputTaken(kEventBoundMs))
            return false;
        const size_t before = m_simulator->ReceivedLines().size();
        CEquipmentCommands().SwitchBaudRate(m_simulator->Profile().baud);
        CEquipmentCommands().WriteCommand("*ZZ");
        return m_simulator->WaitForLines(before + 1, kEventBoundMs) &&
               m_simulator->ReceivedLines().back() == "*ZZ";
    }

    std::string m_motorola = MotorolaImage(kLongImageLines);
    std::string m_intel = IntelHexImage(kLongImageLines);
};
