#pragma once
// Day-log lines that carry script or package text. Scripts send the instrument's password
// commands like any other, so these lines are masked before they are written.
#include <string>

void WriteScriptLog(const std::string& line);
