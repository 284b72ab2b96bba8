/*
 * Works out when to remind the user of a new program version, suggests a name for its installer
 * and downloads it as a job. The job fetches the file while a notice is on screen, then judges
 * from the offer, the download result and the configured server whether the file may be opened. A
 * failure is logged by the job, and OfferFailureMessage builds the text for the user from the same
 * result.
 */
#include "update/ProgramOffer.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "core/Settings.h"
#include "update/HttpClient.h"

#include <thread>

namespace {

// Clears the flag however the download ends.
class SoftwareDownloadActive {
public:
    SoftwareDownloadActive() { g_bSoftwareDownloadActive = true; }
    ~SoftwareDownloadActive() { g_bSoftwareDownloadActive = false; }
    // A copy would clear the flag when destroyed, while the download is still running.
    SoftwareDownloadActive(const SoftwareDownloadActive&) = delete;
    SoftwareDownloadActive& operator=(const SoftwareDownloadActive&) = delete;
};

} // namespace

ReminderDate OfferReminderDate(OfferReminder choice, const ReminderDate& today) {
    switch (choice) {
    case OfferReminder::Tomorrow:
        return AddCalendarDays(today, 1);
    case OfferReminder::NextMonday:
        return AddCalendarDays(today, DaysToNextMonday(WeekdayOf(today)));
    case OfferReminder::FirstOfNextMonth:
        break;
    }
    // In December the month returns to 1 and the year goes up by one; otherwise only the month
    // advances. The day is 1 in both cases.
    return today.month == 12 ? ReminderDate{1, 1, today.year + 1}
                             : ReminderDate{1, today.month + 1, today.year};
}

std::string SuggestedInstallerName(const std::string& address) {
    // "a/b/setup.bin" gives "setup.bin"; an address ending in "/" gives an empty name.
    const size_t slash = address.rfind('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

std::string OfferFailureMessage(const DownloadResult& result) {
    return LanguageText(TextId::ProgramDownloadFailed) + "  " + LanguageText(TextId::Error) +
           " = " + DownloadErrorCode(result) + "\n\n" +
           (result.reason.empty() ? std::string(".") : result.reason);
}

bool MayOpenInstaller(const ServerReply& offer, const DownloadResult& download,
                      const std::string& serverAddress) {
    const std::string server = HostOf(serverAddress);
    // All conditions must hold. The test for an empty server host keeps an unset server address
    // from matching another address that has no host either.
    return offer.fromServerOverHttps && download && download.secure && !server.empty() &&
           HostOf(offer.text) == server && HostOf(download.finalAddress) == server;
}

ProgramDownloadJob::ProgramDownloadJob(ServerReply offer, std::string target)
    : m_offer(std::move(offer)), m_target(std::move(target)) {}

void ProgramDownloadJob::Run(JobContext& context) {
    // Declared before the notice thread and so destroyed after it: the jthread joins first, and
    // the flag stays set until both the download and the notice have ended. That join also keeps
    // the captured context reference valid.
    SoftwareDownloadActive active;
    // The notice waits for the user on a thread of its own, so the download it announces is
    // under way while it is read; the job reports once both have ended.
    const std::jthread notice([&context] {
        const ScopedJobStop jobStop(context.Stop());
        context.Prompts().ShowMessage(
            "New version of Velmora software is downloading in the background", "Velmora 3",
            BoxKind::Information, BoxButtons::Ok);
    });
    Downloader download(m_offer.text, m_target);
    m_result = download.Run();
    if (!m_result)
        WriteLog("Download of the new program version failed : " + m_offer.text + " : " +
                 m_result.reason);
    // Needs the finished result, so it follows the download; a failed download leaves the answer
    // false.
    m_mayOpen = MayOpenInstaller(m_offer, m_result, GetClientSetting("Server_Location"));
}
