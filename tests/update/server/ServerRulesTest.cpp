/*
 * Checks the rules that turn the server's texts, dates and file names into decisions, without any
 * server: each call gets a string and its result is compared with a table. The same reply can mean
 * different things to different callers, so several tables hold one expected value per caller. The
 * later tests cover what becomes of a downloaded archive: its name, the folder it unpacks into and
 * the paths of its entries. There an empty string is the answer for "refused" or "unknown".
 */
#include "update/ServerRules.h"
#include "update/Unpacker.h"

#include <gtest/gtest.h>

namespace {

using V = AvailabilityVerdict;

// Order matters because "NOTAVAILABLE" contains "AVAILABLE". The reminder takes only the bare word
// as up to date and then looks for "AVAILABLE" before "Myerror"; the automatic check finds
// "Myerror" first. So "Myerror AVAILABLE" is an update to one and a server problem to the other.
TEST(ServerRulesTest, AvailabilityRepliesAreReadByCaseSensitiveContainsTestsInOrder) {
    struct Case {
        std::string reply;
        V reminder;
        V automatic;
    };
    const std::vector<Case> cases = {
        {"AVAILABLE<>New menus<>2.30", V::Available, V::Available},
        {"NOTAVAILABLE", V::UpToDate, V::UpToDate},
        {"", V::UpToDate, V::UpToDate},
        // More than "NOTAVAILABLE" alone: available to the reminder, up to date to the button.
        {"NOTAVAILABLE<>x", V::Available, V::UpToDate},
        {"ServerError", V::ServerError, V::ServerError},
        {"xServerErrorx", V::ServerError, V::ServerError},
        {"Myerror", V::ServerProblem, V::ServerProblem},
        {"available", V::Unexpected, V::Unexpected},
        {"<html>Proxy login</html>", V::Unexpected, V::Unexpected},
        {"Myerror AVAILABLE", V::Available, V::ServerProblem},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReminderCheckVerdict(c.reply), c.reminder) << c.reply;
        EXPECT_EQ(AutomaticCheckVerdict(c.reply), c.automatic) << c.reply;
    }
}

TEST(ServerRulesTest, DownloadRepliesAreReadInTheirOrder) {
    using D = DownloadReplyVerdict;
    // Each row holds the reply, then the verdict on the first and on the second download reply.
    // The second reading has no new-user case, so that text passes as usable, and it counts
    // "ServerError" as no connection.
    const std::vector<std::tuple<std::string, D, D>> cases = {
        {"", D::NoConnection, D::NoConnection},
        {"NewUser http://127.0.0.1/reg?x=1", D::NewUser, D::Usable},
        {"Myerror", D::ServerProblem, D::ServerProblem},
        {"ServerError", D::ServerError, D::NoConnection},
        {"Error 17", D::ServerProblem, D::ServerProblem},
        {"https://h/fw.zip<>2.30", D::Usable, D::Usable},
    };
    for (const auto& [reply, first, second] : cases) {
        EXPECT_EQ(FirstDownloadReplyVerdict(reply), first) << reply;
        EXPECT_EQ(SecondDownloadReplyVerdict(reply), second) << reply;
    }
}

TEST(ServerRulesTest, ProgramVersionReplyIsAnOfferOnlyWhenItIsAWebAddress) {
    // An offer needs http or https in either case and something after the slashes. An error word
    // refuses it even inside a proper address, as "java" and "Myerror" do here.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://downloads.example.com/Velmora3Setup.exe", true},
        {"HTTP://downloads.example.com/setup.exe", true},
        {"", false},
        {"ServerError", false},
        {"https://h/java/setup.exe", false},
        {"https://h/Myerror", false},
        {"3.17", false},
        {"file:///tmp/setup.exe", false},
        {"javascript:alert(1)", false},
        {"https://", false},
    };
    for (const auto& [reply, offer] : cases)
        EXPECT_EQ(IsProgramVersionOffer(reply), offer) << reply;
    // A reply that merely contains the word: the offer is refused though it names a version.
    EXPECT_TRUE(NamesNewProgramVersion("ServerError "));
    // The exact word names no version, yet one trailing blank above reverses the answer. A true
    // result here is therefore not enough to make an offer.
    EXPECT_FALSE(NamesNewProgramVersion("ServerError"));
}

TEST(ServerRulesTest, RemDateIsDueOnItsDayAndAfter) {
    const ReminderDate today{17, 12, 2026};
    // Year is compared first, then month, then day: 05-11-2026 is due on 17-12-2026 because
    // November is past, and 01-01-2027 is not, though its day and month are smaller. An empty date
    // is due at once.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"17-12-2026", true},
        {"18-12-2026", false},
        {"16-12-2026", true},
        {"31-12-2025", true}, // last December
        {"01-01-2027", false},
        {"05-11-2026", true},
        {"01-13-2026", false}, // a month that is not one still compares as a number
        {"garbage", true},     // no numbers: year 0
        {"xx-yy-2027", false}, // only the year reads
    };
    for (const auto& [text, due] : cases)
        EXPECT_EQ(IsProgramOfferDue(text, today), due) << text;
    // Day comes first, then month, then year; leading zeros are optional.
    EXPECT_EQ(ParseReminderDate("07-03-2026"), (ReminderDate{7, 3, 2026}));
    EXPECT_EQ(ParseReminderDate("7-3-2026"), (ReminderDate{7, 3, 2026}));
}

TEST(ServerRulesTest, ReplyFieldsSplitAtRunsOfAngleBracketsSkippingEmptyOnes) {
    // Single brackets split as well as pairs. Since empty fields vanish, later ones move up:
    // "a<><>2.30" has 2.30 as its second field, not its third.
    EXPECT_EQ(SplitReplyFields("a<>b<><>c>d<e", 10),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Fields past the limit are dropped, not joined to the last one.
    EXPECT_EQ(SplitReplyFields("<>a<>b<>c", 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitReplyFields("<><>", 5).empty());
    EXPECT_EQ(ArchiveAddress("https://h/p/FW.ZIP<>2.30<>x"), "https://h/p/FW.ZIP");
}

TEST(ServerRulesTest, ShownReplyMustBeginWithItsPrefix) {
    struct Case {
        std::string actionWord;
        std::string features;
        std::string version;
    };
    // Line breaks are removed before the fields are read, even inside a version: "2.3\n0" gives
    // 2.30. The first field after the prefix is the features and the second the version; further
    // ones are ignored.
    const std::vector<Case> cases = {
        {"VelmoraAVAILABLE<>New menus<>2.30", "New menus", "2.30"},
        {"ManualAVAILABLE<>New menus<>2.30", "New menus", "2.30"},
        {"VelmoraAVAILABLE<>a<>b<>c<>d", "a", "b"},
        {"VelmoraAVAILABLE\r\n<>New\r\n menus<>2.3\n0", "New menus", "2.30"},
        // Features naming the program are not cut at the name.
        {"ManualAVAILABLE<>Velmora 3 support<>2.40", "Velmora 3 support", "2.40"},
        {"VelmoraAVAILABLE<>Faster Velmora link<>2.41", "Faster Velmora link", "2.41"},
        {"AutomaticUpdate", "", ""},
        {"", "", ""},
        {"Velmoranothing<>here", "", ""}, // no capital E: no fields
        {"VelmoraAVAILABLE", "", ""},     // no fields after it
        {"VelmoraAVAILABLE<>only features", "only features", ""},
        {"xVelmoraAVAILABLE<>a<>b", "", ""}, // the prefix elsewhere counts for nothing
    };
    for (const Case& c : cases) {
        const AvailableFirmware shown = ParseShownReply(c.actionWord);
        EXPECT_EQ(shown.features, c.features) << c.actionWord;
        EXPECT_EQ(shown.version, c.version) << c.actionWord;
    }
}

TEST(ServerRulesTest, NewUserPageIsTheTextAfterTheFirstBlankWithTheLanguage) {
    EXPECT_EQ(NewUserPageAddress("NewUser  https://h/reg?sn=1  ", "English"),
              "https://h/reg?sn=1&lang=English.txt");
    // Without a blank there is no address, but the language is still appended, so the result is
    // not empty and cannot be tested that way.
    EXPECT_EQ(NewUserPageAddress("NewUser", "English"), "&lang=English.txt");
}

TEST(ServerRulesTest, ArchiveNameIsOnePlainNameEndingInZip) {
    // What stands before the extension must be a usable folder name, since the archive unpacks
    // into it. "..zip" leaves "." and "...zip" leaves "..", both refused; "....zip" leaves "...",
    // an ordinary name.
    const std::vector<std::pair<std::string, bool>> names = {
        {"FW.ZIP", true},      {"fw_2.30.zip", true}, {"Fw.Zip", true},    {"", false},
        {"..", false},         {".zip", false},       {"fw.exe", false},   {"a\\b.zip", false},
        {"fw.zip?x=1", false}, {"fw.zip.exe", false}, {"f\tw.zip", false}, {"..zip", false},
        {"...zip", false},     {"....zip", true},
    };
    for (const auto& [name, accepted] : names)
        EXPECT_EQ(IsAcceptableArchiveName(name), accepted) << name;
    EXPECT_EQ(ArchiveFileName("https://h/path/ FW.ZIP "), "FW.ZIP");
    EXPECT_EQ(ArchiveFileName("https://h/path/"), "");
    // Percent codes are not decoded, so %2F does not become a separator and the text stays one
    // name.
    EXPECT_EQ(ArchiveFileName("https://h/a/..%2F..%2Fx.zip"), "..%2F..%2Fx.zip");
    EXPECT_EQ(UnpackFolder("/d/Firmware/VARDEX-II/FW.ZIP"), "/d/Firmware/VARDEX-II/FW");
    // "...zip" would unpack into the Firmware folder above the family's, "..zip" into the family's.
    EXPECT_EQ(UnpackFolder("/d/Firmware/VARDEX-II/...zip"), "/d/Firmware/VARDEX-II/...zip");
    EXPECT_EQ(UnpackFolder("/d/Firmware/VARDEX-II/..zip"), "/d/Firmware/VARDEX-II/..zip");
}

TEST(ServerRulesTest, FirmwareFoldersFollowTheFamily) {
    EXPECT_EQ(FirmwareFolderFor("/d", 10), "/d/Firmware/VARDEX");
    EXPECT_EQ(FirmwareFolderFor("/d", 20), "/d/Firmware/VARDEX-II");
    EXPECT_EQ(FirmwareFolderFor("/d", 60), "/d/Firmware/VARDEX-HD");
    // An unknown family gives an empty path, not the base folder, so a caller has to test for it
    // before joining a file name.
    EXPECT_EQ(FirmwareFolderFor("/d", 30), "");
    EXPECT_EQ(ModelWord(10), "KALDER-5");
    EXPECT_EQ(ModelWord(-1), "");
}

TEST(ServerRulesTest, EntryNamesThatLeaveTheFolderAreRefused) {
    // Backslashes count as separators before the parts are judged. Empty and "." parts are
    // dropped, while a ".." part refuses the name even where it would stay inside, as in "a/..".
    // Dots within a name are fine ("x..y.bin"), and a closing slash is kept, which marks a folder.
    // A name with nothing left, such as "./", is refused too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a/b/c.txt", "a/b/c.txt"},
        {"a\\b\\c.txt", "a/b/c.txt"},
        {"./a//b.txt", "a/b.txt"},
        {"folder/", "folder/"},
        {"x..y.bin", "x..y.bin"},
        {"../x", ""},
        {"/abs", ""},
        {"a/../../x", ""},
        {"a/..", ""},
        {"..\\x", ""},
        {"\\\\server\\share\\x", ""},
        {"C:\\x", ""},
        {"c:x", ""},
        {"", ""},
        {"./", ""},
        {"a\x01.txt", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(SafeEntryPath(name), path) << name;
}

} // namespace
