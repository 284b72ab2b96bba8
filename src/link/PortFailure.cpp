/*
 * Tells a failed port from a read that merely ended, words the failure, and turns a hang-up of the
 * global port into an exception.
 */
#include "link/PortFailure.h"

#include "link/LinkSession.h"
#include "link/Serial.h"

bool IsPortFailure(int32_t result) {
    return result != SerialResult::Success && result != SerialResult::Timeout &&
           result != SerialResult::OperationAborted;
}

std::runtime_error PortFailureError(const std::string& portPath, int32_t result) {
    const std::string port = "The serial port " + portPath;
    if (result == SerialResult::DeviceNotConnected)
        return std::runtime_error(port + " is gone: it was unplugged or its device was closed.");
    return std::runtime_error(port + " failed with error " + std::to_string(result) + ".");
}

void ThrowIfLinkPortGone() {
    if (!g_SerialPort.IsHungUp())
        return;
    // Copied before the close, since a closed CSerial has no path left to name in the error.
    const std::string port = g_SerialPort.GetPortPath();
    LinkSession::Instance().Close();
    throw PortFailureError(port, SerialResult::DeviceNotConnected);
}
