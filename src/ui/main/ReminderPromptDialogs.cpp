/*
 * Lets a worker put a reminder to the user: the dialog lives on the GUI thread's stack while the
 * worker waits, and m_open points to it for just that time, so that shutdown can close it.
 */
#include "ui/main/ReminderPromptDialogs.h"

#include "ui/main/VM3ReminderDlg.h"
#include "ui/widgets/JobQuestion.h"

#include <QPointer>

CReminderPromptDialogs::CReminderPromptDialogs(QWidget* parent, std::string reminderFolder)
    : m_parent(parent), m_folder(std::move(reminderFolder)) {
    SetReminderPrompt(this);
}

CReminderPromptDialogs::~CReminderPromptDialogs() {
    SetReminderPrompt(nullptr);
}

void CReminderPromptDialogs::ShowForEquipment(const std::string& name,
                                              const std::string& productNumber,
                                              const std::string& version) {
    // Capturing by reference relies on the wait: the caller's strings must last until the dialog
    // has returned.
    AskOnGuiAndWait(m_parent, [&] {
        CVM3ReminderDlg dialog(m_parent, m_folder);
        m_open = &dialog;
        dialog.ShowForEquipment(name, productNumber, version);
        m_open = nullptr;
    });
}

void CReminderPromptDialogs::CloseOpenDialog() {
    if (m_open && m_open->IsSinglePending())
        m_open->reject();
}
