/*
 * Gathers a log mail through two modal dialogs, one after the other, and hands the description,
 * the account and the current mail timing to a background job.
 */
#include "core/DayLog.h"
#include "link/LinkTiming.h"
#include "ui/main/EmailLogJob.h"
#include "ui/main/SendEmail.h"
#include "ui/main/Velmora30Dlg.h"
#include "ui/widgets/WindowModal.h"

// One e-mail at a time: a second EMail Log while one is sent starts nothing.
void CVelmora30Dlg::OnEmailLog() {
    Send_Email dialog(this);
    // Asked only after Ok: while a mail is being sent the first dialog still opens and stores its
    // address.
    if (ExecModalToItsWindow(dialog) != QDialog::Accepted || m_emailJob.IsRunning())
        return;
    CMailAccountDlg account(this);
    if (ExecModalToItsWindow(account) != QDialog::Accepted)
        return;
    LogMailRequest request{dialog.Description(),
                           {account.UserName(), account.TakePassword()},
                           CurrentLinkTiming().mail};
    WriteLog("Worker thread created to send the log file through e-mail");
    m_emailJob.Start(std::make_unique<EmailLogJob>(std::move(request)),
                     [this](EmailLogJob& job, JobOutcome outcome) { OnJobReported(job, outcome); });
}
