// The simulated instrument's command reader on whatever a user may type in the terminal: every
// line gets the handshake (XOFF, then ACK or NAK, and after a NAK nothing but XON), nothing ends
// the instrument, and it still answers its name query afterwards.
#include "FuzzInput.h"
#include "support/InstrumentSimulator.h"

namespace {

constexpr char kXonByte = 0x11;
constexpr char kXoffByte = 0x13;
constexpr char kAckByte = 0x06;
constexpr char kNakByte = 0x15;

// The input cut into command lines at each CR, as the instrument reads the wire.
std::vector<std::string> WireLines(std::string_view text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\r', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void CheckHandshake(const std::string& line, const std::string& reply) {
    FuzzCheck(reply.size() >= 2 && reply[0] == kXoffByte, "no XOFF for the line: " + line);
    FuzzCheck(reply[1] == kAckByte || reply[1] == kNakByte, "no ACK or NAK for the line: " + line);
    if (reply[1] == kNakByte)
        FuzzCheck(reply.find_first_not_of(kXonByte, 2) == std::string::npos,
                  "more than XON after the NAK for the line: " + line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SimProfile profile = VardexIIProfile();
    InstrumentSimulator simulator(profile);
    FuzzCheck(simulator.IsRunning(), "no pseudo-terminal for the simulator");
    for (const std::string& line : WireLines(FuzzText(data, size)))
        CheckHandshake(line, simulator.ReplyToLine(line));
    const size_t echo = profile.commandType == 0 ? 3 : 4;
    const std::string expected = std::string{kXoffByte, kAckByte} +
                                 profile.nameQuery.substr(0, echo) + profile.name + '\r' + kXonByte;
    FuzzCheck(simulator.ReplyToLine(profile.nameQuery) == expected,
              "the name query is no longer answered");
    return 0;
}
