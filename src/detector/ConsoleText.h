#pragma once
// The lines tovimar prints on standard output, exactly as users and setup scripts read them.
#include <string>
#include <string_view>

inline constexpr std::string_view kStartLine =
    "Running dpinst depending on the underlying platform\n";
inline constexpr std::string_view kOutOfMemoryLine = "Out of memory.\n";
inline constexpr std::string_view kCreatedLine = "CreateProcess succeeded\n";
inline constexpr std::string_view kFinishedLine = "Process finished.\n";
inline constexpr std::string_view kNoProcessLine = "No process created\n";
inline constexpr std::string_view kPromptLines = "\nHit enter to exit.\n";

// The call names of the error lines: scripts that read the output know them by these names.
inline constexpr const char* kStartCall = "CreateProcess()";
inline constexpr const char* kWaitCall = "WaitForSingleObject";

std::string WordSizeLine(int is64Bit);
std::string UsingFileLine(std::string_view installerName);
// "ERROR: <call>: 0x<code in upper-case hexadecimal>: <the system's text for the code>".
std::string ErrorLine(std::string_view call, int code);
// The process and thread lines; a process's status is its main thread's, so both give the code.
std::string ExitCodeLines(unsigned code);

void Print(std::string_view text);
void PrintLastError(const char* call, int code);
