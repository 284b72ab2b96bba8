/*
 * Covers the offer of a new program version from reminder date to saved installer. The first tests
 * check date arithmetic and file names without a server. The ProgramDownload tests run the real
 * job against the plain loopback server, directly or through a TLS relay in front of it, and then
 * examine the file, its permissions and whether it may be opened. That decision needs a successful
 * and secure download, a reply that itself came over https, and the configured server's host
 * throughout; ProgramOfferTrust checks it case by case on results filled in by hand.
 */
#include "update/ProgramOffer.h"

#include "core/AppFlags.h"
#include "link/JobExecution.h"
#include "support/LocalTime.h"
#include "support/MailTestSetup.h"
#include "support/ScopedTimeZone.h"
#include "support/TlsRelay.h"

#include "ServerFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Dates are written as day, month, year.
struct DateCase {
    ReminderDate today;
    OfferReminder choice;
    ReminderDate due;
};

// Reads in binary mode so the bytes are compared unchanged; a file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(OfferReminder, EachChoiceCountsCalendarDays) {
    // NextMonday never means today: a Monday moves on by seven days. From Friday 30 December 2011
    // it is three days, which changes month and year as well.
    const std::vector<DateCase> cases = {
        {{6, 3, 2011}, OfferReminder::NextMonday, {7, 3, 2011}},   // Sunday: +1
        {{7, 3, 2011}, OfferReminder::NextMonday, {14, 3, 2011}},  // Monday: +7
        {{8, 3, 2011}, OfferReminder::NextMonday, {14, 3, 2011}},  // Tuesday: +6
        {{12, 3, 2011}, OfferReminder::NextMonday, {14, 3, 2011}}, // Saturday: +2
        {{30, 12, 2011}, OfferReminder::NextMonday, {2, 1, 2012}}, // Friday across the year
        {{28, 2, 2012}, OfferReminder::Tomorrow, {29, 2, 2012}},   // leap year
        {{31, 12, 2011}, OfferReminder::Tomorrow, {1, 1, 2012}},
        {{15, 12, 2011}, OfferReminder::FirstOfNextMonth, {1, 1, 2012}},
        {{31, 1, 2011}, OfferReminder::FirstOfNextMonth, {1, 2, 2011}},
    };
    for (const DateCase& c : cases) {
        const ReminderDate due = OfferReminderDate(c.choice, c.today);
        EXPECT_EQ(due, c.due) << FormatReminderDate(c.today) << " choice "
                              << static_cast<int>(c.choice) << " gave " << FormatReminderDate(due);
    }
    // Day and month are padded to two digits.
    EXPECT_EQ(FormatReminderDate({5, 3, 2011}), "05-03-2011");
    EXPECT_EQ(FormatReminderDate({15, 11, 2011}), "15-11-2011");
}

// 23:30 on the Saturday before the spring change: 24 hours later it is already Monday 00:30.
TEST(OfferReminder, ADaylightSavingChangeNeitherSkipsNorRepeatsADay) {
    const ScopedTimeZone zone("Europe/Berlin");
    const ReminderDate saturday = LocalDate(LocalTime(2011, 3, 26, 23, 30));
    // Confirms the starting date first; otherwise a wrong conversion would look like an error in
    // the reminder.
    ASSERT_EQ(saturday, (ReminderDate{26, 3, 2011}));
    EXPECT_EQ(OfferReminderDate(OfferReminder::Tomorrow, saturday), (ReminderDate{27, 3, 2011}));
    EXPECT_EQ(OfferReminderDate(OfferReminder::NextMonday, saturday), (ReminderDate{28, 3, 2011}));
    // This day has 25 hours in Berlin. Adding 24 hours to 00:30 gives 23:30 on the same date, so
    // counting in seconds would repeat the 30th.
    const ReminderDate autumn = LocalDate(LocalTime(2011, 10, 30, 0, 30));
    EXPECT_EQ(OfferReminderDate(OfferReminder::Tomorrow, autumn), (ReminderDate{31, 10, 2011}));
}

TEST(OfferReminder, SuggestedNameIsTheTextAfterTheLastSlash) {
    EXPECT_EQ(SuggestedInstallerName("https://example.com/program/setup-3.17.bin"),
              "setup-3.17.bin");
    EXPECT_EQ(SuggestedInstallerName("setup.bin"), "setup.bin");
    // An address that ends in a slash has no name to suggest, and the result is empty.
    EXPECT_EQ(SuggestedInstallerName("https://example.com/"), "");
}

class ProgramDownload : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Server().Serve("/program/setup.bin", HttpTestReply::Text(kInstaller));
        m_target = m_root + "/Downloads/setup.bin";
        fs::create_directories(m_root + "/Downloads");
    }

    // The download of the installer a reply of the configured server named over verified https.
    ProgramDownloadJob Download(const std::string& address) {
        // The flag says the server's reply came over https. It is fixed to true here, so these
        // tests vary the installer's own transfer.
        ProgramDownloadJob job({address, true}, m_target);
        // A default stop token can never request a stop, so the job runs to its own end.
        ExecuteJob(job, std::stop_token{}, SilentProgress());
        // Checked for each job, failed ones too: the flag must be down again and no temporary file
        // may stay.
        EXPECT_FALSE(g_bSoftwareDownloadActive);
        EXPECT_EQ(TemporariesIn(fs::path(m_target).parent_path()), std::vector<std::string>{});
        return job;
    }

    bool IsExecutable() const {
        struct stat status {};
        // Any one of the three execute bits counts. A missing file also gives false, so a test has
        // to check separately that the file is there.
        return ::stat(m_target.c_str(), &status) == 0 && (status.st_mode & 0111) != 0;
    }

    static constexpr const char* kInstaller = "installer bytes";
    // A member, so it is in place before SetUp and lasts for the whole test. It is built from
    // m_root, which the base class has initialised by then.
    ScopedTrustStore m_trust{m_root};
    std::string m_target;
};

// An executable file of that name is replaced by one that is not.
TEST_F(ProgramDownload, OverVerifiedHttpsTheFileIsSavedAndMayBeOpened) {
    // The relay takes TLS connections and passes them to the plain server, so both kinds of
    // address deliver the same replies.
    TlsRelay relay(Server().Port(), m_trust.Certificates().serverCertFile,
                   m_trust.Certificates().serverKeyFile);
    WriteText(m_target, "an older program");
    fs::permissions(m_target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_exec);
    // Without this the later check could pass although the old file never had an execute bit.
    ASSERT_TRUE(IsExecutable());
    const ProgramDownloadJob job = Download(relay.Url("/program/setup.bin"));
    ASSERT_TRUE(job.Result()) << job.Result().reason;
    EXPECT_TRUE(job.MayOpen());
    EXPECT_EQ(ReadFile(m_target), kInstaller);
    EXPECT_FALSE(IsExecutable());
    // Must stop the test, since front() on an empty list is undefined.
    ASSERT_FALSE(m_prompts.Boxes().empty());
    EXPECT_EQ(m_prompts.Boxes().front().text,
              "New version of Velmora software is downloading in the background");
}

TEST_F(ProgramDownload, OverHttpOrAfterARedirectToHttpTheFileIsSavedButMayNotBeOpened) {
    TlsRelay relay(Server().Port(), m_trust.Certificates().serverCertFile,
                   m_trust.Certificates().serverKeyFile);
    // The redirect leads from the relay's https address to the plain http one, so a secure first
    // step alone is not enough.
    Server().Serve("/program/moved.bin",
                   HttpTestReply::Redirect(Server().Url("/program/setup.bin")));
    for (const std::string& address :
         {Server().Url("/program/setup.bin"), relay.Url("/program/moved.bin")}) {
        // Removes the file of the previous pass, so that the content check sees a new download.
        fs::remove(m_target);
        const ProgramDownloadJob job = Download(address);
        ASSERT_TRUE(job.Result()) << address << ": " << job.Result().reason;
        EXPECT_FALSE(job.MayOpen()) << address;
        EXPECT_EQ(ReadFile(m_target), kInstaller);
    }
}

// One row of the decision: where the installer was said to be, where it finally came from, and
// how.
struct OpenCase {
    const char* what;
    bool replyFromServerOverHttps;
    const char* installer;
    const char* answeredFrom; // the address that answered last
    bool secure;
    bool mayOpen;
};

TEST(ProgramOfferTrust, OnlyAnInstallerTheServerNamedOverHttpsFromItsOwnHostIsOpened) {
    // The port is given here but in none of the installer addresses, and the first case may still
    // be opened: the hosts are compared, not the ports.
    const std::string server = "https://updates.example.com:8443";
    // Apart from the spelling of the host, each row departs from the first in one respect. The
    // look-alike begins with the server's full host name, so a comparison of prefixes would accept
    // it.
    const OpenCase cases[] = {
        {"all from the server over https", true, "https://updates.example.com/v/setup.bin",
         "https://updates.example.com/v/setup.bin", true, true},
        {"host named in other letters", true, "https://UPDATES.example.com/v/setup.bin",
         "https://updates.example.com/v/setup.bin", true, true},
        {"the reply came over http", false, "https://updates.example.com/v/setup.bin",
         "https://updates.example.com/v/setup.bin", true, false},
        {"the installer lies on another host", true, "https://cdn.example.org/setup.bin",
         "https://cdn.example.org/setup.bin", true, false},
        {"redirected to another host", true, "https://updates.example.com/v/setup.bin",
         "https://cdn.example.org/setup.bin", true, false},
        {"the installer came over http", true, "http://updates.example.com/v/setup.bin",
         "http://updates.example.com/v/setup.bin", false, false},
        {"a look-alike host", true, "https://updates.example.com.evil.org/setup.bin",
         "https://updates.example.com.evil.org/setup.bin", true, false},
    };
    for (const OpenCase& c : cases) {
        // The status keeps its default, which counts as success; the failed case further down has
        // to set it explicitly.
        DownloadResult download;
        download.secure = c.secure;
        download.finalAddress = c.answeredFrom;
        EXPECT_EQ(MayOpenInstaller({c.installer, c.replyFromServerOverHttps}, download, server),
                  c.mayOpen)
            << c.what;
    }
    // This result would be accepted with the server set, so each refusal below has a single cause:
    // the empty server address, then the failed status.
    DownloadResult whole;
    whole.secure = true;
    whole.finalAddress = "https://updates.example.com/v/setup.bin";
    EXPECT_FALSE(MayOpenInstaller({whole.finalAddress, true}, whole, "")) << "no server set";
    DownloadResult failed = whole;
    failed.status = DownloadStatus::Failed;
    EXPECT_FALSE(MayOpenInstaller({whole.finalAddress, true}, failed, server)) << "failed";
}

TEST_F(ProgramDownload, ACertificateForAnotherNameOrAnUnknownAuthorityIsRefused) {
    TlsRelay otherName(Server().Port(), m_trust.Certificates().serverCertFile,
                       m_trust.Certificates().serverKeyFile, "127.0.0.2");
    TlsRelay untrusted(Server().Port(), m_trust.Certificates().untrustedCertFile,
                       m_trust.Certificates().untrustedKeyFile);
    for (const TlsRelay* relay : {&otherName, &untrusted}) {
        const ProgramDownloadJob job = Download(relay->Url("/program/setup.bin"));
        EXPECT_EQ(job.Result().status, DownloadStatus::Failed) << relay->BaseUrl();
        // A curl code shows that the transfer itself was refused, not answered with an HTTP error.
        EXPECT_NE(job.Result().curlCode, 0);
        EXPECT_FALSE(fs::exists(m_target));
    }
}

TEST_F(ProgramDownload, AFailureNamesTheCodeInEightHexDigits) {
    const ProgramDownloadJob missing = Download(Server().Url("/program/missing.bin"));
    EXPECT_EQ(missing.Result().status, DownloadStatus::HttpError);
    // The number is the HTTP status in hexadecimal: 404 = 256 + 148 = 0x194. The reason follows
    // after a blank line.
    EXPECT_EQ(OfferFailureMessage(missing.Result()),
              "T386  T99 = 0x00000194\n\nthe server answered 404");
    DownloadResult bare;
    bare.status = DownloadStatus::Failed;
    // With no HTTP status the curl code takes its place, and a result without a reason leaves just
    // the full stop.
    bare.curlCode = 7;
    EXPECT_EQ(OfferFailureMessage(bare), "T386  T99 = 0x00000007\n\n.");
}
