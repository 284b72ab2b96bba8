#pragma once
// Start with the desktop session: an XDG autostart entry that runs the program hidden.
#include <string>

// $XDG_CONFIG_HOME/autostart/velmora3.desktop, or ~/.config/autostart/velmora3.desktop.
std::string AutostartFilePath();
// The desktop entry that starts the program with "-Hide".
std::string AutostartFileText(const std::string& programPath);
// Each returns false, and logs "Error while processing registry settings.", on failure.
// Removing an entry that is not there is not a failure.
bool AddAutostartEntry(const std::string& programPath);
bool RemoveAutostartEntry();

// The Options menu's toggle: flips the StartUp setting, adds or removes the entry, and returns
// whether the menu item is now checked. The setting changes even when the entry fails.
bool ToggleStartUp(const std::string& programPath);
// Whether the menu item carries its check mark.
bool IsStartUpChecked();
