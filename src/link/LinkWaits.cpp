// The single-byte waits of the handshake.
#include "link/EquipmentCommands.h"
#include "link/Serial.h"

namespace {

enum class ReadMode { Short = 0, Xon = 3, Ack = 4 };

// Sets the read time-outs (nothing happens on a closed port; its reads then fail at once).
void UseReadMode(ReadMode mode) {
    g_SerialPort.SetReadTimeoutMode(static_cast<int>(mode));
}

// One byte, or -1 when the read brought nothing.
int ReadOneByte() {
    unsigned char byte = 0;
    uint32_t count = 0;
    g_SerialPort.Read(&byte, 1, &count);
    return count == 1 ? byte : -1;
}

bool WaitForByte(char wanted, int count) {
    for (int read = 0; read <= count; ++read) {
        if (ReadOneByte() == static_cast<unsigned char>(wanted)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string WaitForXon(int count) {
    UseReadMode(ReadMode::Xon);
    return WaitForByte(kXon, count) ? "XON" : "ERR";
}

std::string CEquipmentCommands::WaitForXoff(int count) {
    UseReadMode(ReadMode::Short);
    return WaitForByte(kXoff, count) ? "XOFF" : "ERR";
}

std::string WaitForXoff() {
    return CEquipmentCommands().WaitForXoff(50);
}

std::string CEquipmentCommands::WaitForAck(int count) {
    UseReadMode(ReadMode::Ack);
    for (int read = 0; read <= count; ++read) {
        const int byte = ReadOneByte();
        if (byte == kAck) {
            return "ACK";
        }
        if (byte == kNak) {
            return "NAK";
        }
        if (byte == kXon) {
            return "ERR";
        }
    }
    return "ERR";
}

std::string WaitForAckNak() {
    UseReadMode(ReadMode::Ack);
    switch (ReadOneByte()) {
    case kAck:
        return "ACK";
    case kNak:
        return "NAK";
    default:
        return "ERR";
    }
}
