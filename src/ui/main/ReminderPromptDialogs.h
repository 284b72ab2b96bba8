#pragma once
// Shows the single-instrument reminder dialog on the GUI thread for the firmware check, which
// runs on the detect worker, and waits for the answer.
#include "core/ReminderPrompt.h"

#include <string>

class QWidget;

class CReminderPromptDialogs : public IReminderPrompt {
public:
    // Installs itself for its lifetime.
    CReminderPromptDialogs(QWidget* parent, std::string reminderFolder);
    ~CReminderPromptDialogs() override;

    void ShowForEquipment(const std::string& name, const std::string& productNumber,
                          const std::string& version) override;
    // Saves and closes an open dialog (shutdown).
    void CloseOpenDialog();

private:
    QWidget* m_parent;
    std::string m_folder;
    class CVM3ReminderDlg* m_open = nullptr;
};
