#pragma once
// The single-instrument firmware reminder, asked by the firmware check after a detection. The
// desktop program shows its modal reminder dialog; without one nothing is asked.
#include <string>

class IReminderPrompt {
public:
    virtual ~IReminderPrompt() = default;
    // Asks how to remind the user of the newer firmware and writes the instrument's first
    // reminder file; returns when the user has answered.
    virtual void ShowForEquipment(const std::string& name, const std::string& productNumber,
                                  const std::string& version) = 0;
};

IReminderPrompt* ReminderPrompt();
// Installs an implementation (not owned); nullptr removes it.
void SetReminderPrompt(IReminderPrompt* prompt);
