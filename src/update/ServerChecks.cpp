/*
 * Asks the update server about newer firmware or a newer program and turns the answer into log
 * lines, status texts and dialogs. For firmware, the trimmed reply goes through a verdict function
 * into a switch; the reminder checks and the automatic check use different verdict functions, so
 * the same reply can lead to different results. The program check instead tests for a web address
 * and then for the reminder date. The firmware checks read the instrument through
 * g_pEquipmentInfo, which must be set before they are called.
 */
#include "update/ServerChecks.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/Folders.h"
#include "core/ReminderPrompt.h"
#include "core/ServerCheckView.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "link/LinkTiming.h"
#include "update/ServerQueries.h"
#include "update/ServerRules.h"

#include <filesystem>

namespace {

constexpr int kUpToDateBlinkMs = 500;
constexpr int kUpToDateBlinks = 10;

std::string ReminderFolder() {
    return g_strUserFolder + "/Reminder";
}

bool HasReminderFile(const std::string& productNumber) {
    const std::string name = productNumber + ".txt";
    std::error_code error;
    // Comparing entry names keeps the match exact even on a file system that ignores case. A
    // folder that cannot be opened gives an empty loop and so counts as having no reminder file.
    for (const auto& entry : std::filesystem::directory_iterator(ReminderFolder(), error)) {
        if (entry.path().filename() == name && !entry.is_directory(error))
            return true;
    }
    return false;
}

// The trimming matters to the verdicts: ReminderCheckVerdict compares the whole reply with
// "NOTAVAILABLE", and with a line end left on it the reply would count as Available, because it
// contains "AVAILABLE".
std::string AskAvailability(const EquipmentIdentity& identity) {
    return std::string(TrimWhitespace(
        QueryFirmwareServlet(GetServerSetting("5"), identity.version, identity.productNumber)));
}

void ShowServerBox() {
    Prompts().ShowMessage(LanguageText(TextId::CannotConnectToServer), LanguageText(TextId::Error),
                          BoxKind::Error, BoxButtons::Ok);
}

// The reminder checks; the dialog only without a reminder file.
void RunReminderCheck(const char* wrongFamilyLine, const char* availableLine, bool askReminder) {
    // A copy taken once, so that the query and the dialog name the same instrument even if the
    // record changes while the query blocks.
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    if (!IsFirmwareFamily(identity.familyId)) {
        WriteLog(wrongFamilyLine);
        return;
    }
    const std::string reply = AskAvailability(identity);
    switch (ReminderCheckVerdict(reply)) {
    case AvailabilityVerdict::Available:
        WriteLog(availableLine);
        // Without a registered prompt the dialog is skipped, but the status text is still set.
        if (askReminder && ReminderPrompt())
            ReminderPrompt()->ShowForEquipment(identity.name, identity.productNumber,
                                               identity.version);
        ServerCheckView().SetStatusTexts(LanguageText(TextId::NewerFirmwareOnServer));
        break;
    case AvailabilityVerdict::ServerProblem:
        WriteLog("Problem in retrieving details from the Server");
        break;
    case AvailabilityVerdict::UpToDate:
        ServerCheckView().SetStatusTexts(LanguageText(TextId::EquipmentUpToDate));
        WriteLog("Server reports your equipment is up-to date");
        break;
    case AvailabilityVerdict::ServerError:
    case AvailabilityVerdict::Unexpected:
        WriteLog("Internet down or Server unavailable");
        break;
    }
}

// The red blink runs on the window's timer; the check waits it out, or less when stopped.
void BlinkUpToDate() {
    const int period = CurrentLinkTiming().ScaleMs(kUpToDateBlinkMs);
    ServerCheckView().BlinkUpToDate(LanguageText(TextId::EquipmentUpToDate), period,
                                    kUpToDateBlinks);
    // Each blink is one period shown and one blank, hence the factor 2: an unscaled period of 500
    // ms gives 500 * 2 * 10 = 10000 ms. Returning earlier would let
    // CheckFirmwareForAutomaticUpdate restore the status line in the middle of the blink.
    PauseMs(static_cast<int64_t>(period) * 2 * kUpToDateBlinks);
}

void HandOverToAutomatic(const std::string& reply) {
    ServerCheckView().StopStatusBlinker();
    // Set before the window is told to switch, so the reply is in place when the page comes up.
    // ParseShownReply takes the same prefix off again.
    g_strActionWord.Set("Velmora" + reply);
    WriteLog("Automatic Update start : " + reply);
    ServerCheckView().ShowAutomaticUpdate();
}

} // namespace

void CheckReminder() {
    if (HasReminderFile(g_pEquipmentInfo->Identity().productNumber)) {
        CheckServerVersion1();
        return;
    }
    WriteLog("Checking Server for latest version to remind the user");
    CheckServerVersion();
}

void CheckServerVersion() {
    RunReminderCheck("Wrong family ID found in CheckServerVersion()",
                     "Latest firmware version found for the equipment while checking for Reminder",
                     true);
}

void CheckServerVersion1() {
    RunReminderCheck("Wrong family ID found in CheckServerVersion1()",
                     "Latest version found for the equipment while checking for Reminder", false);
}

bool ReportServerFailure(AvailabilityVerdict verdict) {
    switch (verdict) {
    case AvailabilityVerdict::ServerError:
    case AvailabilityVerdict::Unexpected:
        ShowServerBox();
        WriteLog("Internet down or Server unavailable");
        return true;
    case AvailabilityVerdict::ServerProblem:
        ShowServerBox();
        WriteLog("Problem in retrieving details from the Server");
        return true;
    // Available and UpToDate end here: nothing is shown or logged, and the caller goes on with the
    // reply.
    default:
        return false;
    }
}

void CheckFirmwareForAutomaticUpdate() {
    IServerCheckView& view = ServerCheckView();
    view.EnableCheckControls(false);
    const std::string reply = AskAvailability(g_pEquipmentInfo->Identity());
    const AvailabilityVerdict verdict = AutomaticCheckVerdict(reply);
    switch (verdict) {
    case AvailabilityVerdict::ServerError:
    case AvailabilityVerdict::Unexpected:
    case AvailabilityVerdict::ServerProblem:
        // The returned flag is not needed, since these three verdicts are the ones that give true.
        ReportServerFailure(verdict);
        break;
    case AvailabilityVerdict::UpToDate:
        view.StopStatusBlinker();
        WriteLog("Server reports your equipment is up-to date");
        BlinkUpToDate();
        break;
    case AvailabilityVerdict::Available:
        HandOverToAutomatic(reply);
        break;
    }
    // No case above returns early, so each verdict gets here and the controls do not stay greyed.
    // The failure cases leave the blinker running, which is why it is stopped here too.
    view.RestoreStatusLine();
    view.EnableCheckControls(true);
    view.StopStatusBlinker();
}

ProgramVersionCheck CheckSoftwareVersion(const ReminderDate& today) {
    const std::string path = GetClientSetting("Servlet_Path") + GetServerSetting("15");
    ProgramVersionCheck check;
    check.reply = QueryVersionServlet(path, GetClientSetting("Version"));
    check.reply.text = std::string(TrimWhitespace(check.reply.text));
    if (!IsProgramVersionOffer(check.reply.text)) {
        // Tells a reply that is merely no web address from an error page or an empty reply; those
        // return without this line.
        if (NamesNewProgramVersion(check.reply.text))
            WriteLog("Velmora software reply ignored: not a web address");
        return check;
    }
    // A reminder date that is not yet due holds the offer back: offerDue stays false although the
    // reply holds an address.
    if (!IsProgramOfferDue(GetClientSetting("Rem_Date"), today))
        return check;
    WriteLog("New Velmora software version found in the Server");
    check.offerDue = true;
    return check;
}

ProgramVersionCheck SoftwareVersionWorker() {
    WriteLog("Worker thread created to check the latest Velmora software");
    const std::tm now = LocalTimeNow();
    // std::tm counts months from 0 and years from 1900, so tm_mon 2 and tm_year 124 become 3 and
    // 2024.
    return CheckSoftwareVersion({now.tm_mday, now.tm_mon + 1, now.tm_year + 1900});
}
