#pragma once
// A port that fails under a job (unplugged, its device closed, or another error of the port
// itself) ends the job with an error that names the port; the job's window shows it in its
// failure box.
#include <cstdint>
#include <stdexcept>
#include <string>

// Whether a result of CSerial says the port itself failed: not a time limit, not the job's stop.
bool IsPortFailure(int32_t result);
// The error that ends a job whose port failed with the result.
std::runtime_error PortFailureError(const std::string& portPath, int32_t result);
// When g_SerialPort has hung up, closes it and throws its PortFailureError: a failed exchange
// there is no fault of the instrument, and the dead descriptor must not stay open.
void ThrowIfLinkPortGone();
