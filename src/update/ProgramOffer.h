#pragma once
// The program-version offer: the reminder date it stores, and the download of the new program's
// installer to the file the user chose.
#include "core/Job.h"
#include "core/ReminderStore.h"
#include "update/Downloader.h"
#include "update/ServerQueries.h"

#include <string>

// The choices of the offer's combo box, in its order.
enum class OfferReminder { Tomorrow = 0, NextMonday = 1, FirstOfNextMonth = 2 };

// The date counted in calendar days from today's local date (AddCalendarDays).
ReminderDate OfferReminderDate(OfferReminder choice, const ReminderDate& today);

// The text after the last "/" of the address; the whole address when it has none.
std::string SuggestedInstallerName(const std::string& address);

// The box of a failed download: text 386, two blanks, text 99, " = 0x", the libcurl code (or
// the HTTP status) as eight upper-case hexadecimal digits, two line breaks, the reason or ".".
std::string OfferFailureMessage(const DownloadResult& result);

// Whether a saved installer may be handed to the desktop: the reply that named it is the update
// server's own (it came over verified https from the host of serverAddress, Client.xml
// "Server_Location"), and the installer came whole over verified https from that same host,
// redirects included.
bool MayOpenInstaller(const ServerReply& offer, const DownloadResult& download,
                      const std::string& serverAddress);

// Downloads the installer that the program-version reply names to the chosen path while
// g_bSoftwareDownloadActive is set. It has its own abort: only its job's stop or the shutdown's
// g_bDownloadAbort ends it. The file is never made executable; whether it may be handed to the
// desktop is MayOpen() (MayOpenInstaller).
class ProgramDownloadJob : public Job {
public:
    ProgramDownloadJob(ServerReply offer, std::string target);

    std::string Description() const override { return "Program download " + m_offer.text; }
    void Run(JobContext& context) override;

    const DownloadResult& Result() const { return m_result; }
    bool MayOpen() const { return m_mayOpen; }
    const std::string& Target() const { return m_target; }

private:
    ServerReply m_offer;
    std::string m_target;
    DownloadResult m_result;
    bool m_mayOpen = false;
};
