#include "detector/ConsoleText.h"

#include <cstdio>
#include <cstring>

namespace {

std::string Hex(unsigned value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "0x%X", value);
    return digits;
}

} // namespace

std::string WordSizeLine(int is64Bit) {
    return is64Bit == 1 ? "We are on a 64 bit OS.\n" : "We are on a 32 bit OS.\n";
}

std::string UsingFileLine(std::string_view installerName) {
    return "  Using file " + std::string(installerName) + ".\n";
}

std::string ErrorLine(std::string_view call, int code) {
    return "ERROR: " + std::string(call) + ": " + Hex(static_cast<unsigned>(code)) + ": " +
           std::strerror(code) + "\n";
}

std::string ExitCodeLines(unsigned code) {
    return "Process exit code = " + Hex(code) + "\nThread exit code = " + Hex(code) + "\n";
}

// Each line goes out at once: the installer writes to the same output, and a file or pipe would
// otherwise get tovimar's lines only at its end, after the installer's.
void Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void PrintLastError(const char* call, int code) {
    Print(ErrorLine(call, code));
}
