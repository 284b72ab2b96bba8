#pragma once
// The checks the main window runs against the update server, in its jobs. They read the
// instrument record and the settings, write the day-log lines, and reach the window through
// ServerCheckView() (core/ServerCheckView.h), Prompts() and ReminderPrompt(). Queries observe the
// stop request of the job they run in.
#include "core/ReminderStore.h"
#include "update/ServerQueries.h"
#include "update/ServerRules.h"

#include <string>

// After a successful detection: CheckServerVersion1 when Reminder/<product number>.txt exists
// (exact name), else "Checking Server for latest version to remind the user" and
// CheckServerVersion.
void CheckReminder();
// Reminder check without a reminder file: on newer firmware the single-instrument reminder
// (ReminderPrompt()->ShowForEquipment), then text 163 into the status texts; up to date: text 30.
void CheckServerVersion();
// Reminder check with a reminder file: the same without the reminder dialog.
void CheckServerVersion1();

// The check behind the Automatic update button (the button handler has started the status
// blinker). Greys the controls, asks servlet "5", and then: box 65 for a server failure, a
// servlet failure or an unexpected reply; for an up-to-date reply the red blink of text 30, which
// it waits out (ten periods of LinkTiming::ScaleMs(500) shown and blank) unless stopped; for newer
// firmware g_strActionWord = "Velmora" + reply and the hand-over to "Automatic". Afterwards the
// status line and the controls are always restored.
void CheckFirmwareForAutomaticUpdate();

// A failed availability check (no server, a servlet problem, an unexpected reply): box 65 and
// the day-log line that says which. False for the verdicts that are no failure.
bool ReportServerFailure(AvailabilityVerdict verdict);

// The program-version check at start-up. The reply (its text trimmed) is kept by the caller as the
// program-version reply whatever it says; offerDue tells whether timer 15 is to start.
struct ProgramVersionCheck {
    ServerReply reply;
    bool offerDue = false;
};
ProgramVersionCheck CheckSoftwareVersion(const ReminderDate& today);
// The program-version worker's body: its log line, then the check against today's local date.
ProgramVersionCheck SoftwareVersionWorker();
