#pragma once
// Plan and channel names go into .CAN files, plan sets and instrument commands one byte per
// character (Windows-1252). A name with another character is refused where it enters: typed
// into the page or taken from a file's name.
#include <string>

// True when every character of the name can be stored. Otherwise the characters are named in
// the message window and an error box, with a log line, and the name must not be kept.
bool PlanNameFits(const std::string& name);
