// Firmware goes only into the instrument that was detected: before the first image line or
// BOOT-mode block of a run, the instrument on the port is asked for its name.
#include "support/FirmwareImages.h"
#include "update/ProInterpreter.h"
#include "update/UpdateCodes.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One pairing of the instrument that answers on the port with the one the program believes it
// detected; sent tells whether the script's firmware may go out.
struct TargetCase {
    const char* name;
    SimProfile instrument;
    const char* detectedName;
    int detectedModelId;
    const char* script;
    bool sent;
};

} // namespace

class FirmwareTargetTest : public UpdateTestFixture {
protected:
    // Writes both payloads whichever one the script uses. The image carries version 9.99, so a
    // finished load can be seen in the simulator's profile.
    int RunScript(const std::string& script) {
        WritePackageFile("run.pro", script);
        WritePackageFile("image.hex", BuildIntelHexImage(4, "9.99"));
        WritePackageFile("boot.bin", std::string(100, 'b'));
        return CProInterpreter().RunProFile(m_package, "run.pro", "");
    }

    // Counts the queries at the simulator's end of the line, so it shows what was really sent.
    long NameQueries() const {
        const std::vector<std::string> lines = m_simulator->ReceivedLines();
        return std::count(lines.begin(), lines.end(), "*?MN");
    }
};

TEST_F(FirmwareTargetTest, FirmwareGoesOnlyIntoTheDetectedInstrument) {
    // Two images in one script show that the name is asked once for the run, not once for each
    // image.
    const char* twoImages = "SENDHEX image.hex *UF\r\nSENDHEX image.hex *UF\r\n";
    const char* bootBlocks = "SENDBOOTRES 12 boot.bin\r\n";
    // Model decides, not mode: an instrument in BOOT mode takes the firmware when its model is the
    // detected one, and is refused when it is another.
    const TargetCase cases[] = {
        {"another family answers", VardexHDProfile(), "TV-VARDEX-II", 0x1A, twoImages, false},
        {"the detected instrument", VardexIIProfile(), "TV-VARDEX-II", 0x1A, twoImages, true},
        {"the same model in BOOT mode", VardexIIBootProfile(), "TV-VARDEX-II", 0x1A, twoImages,
         true},
        {"another model in BOOT mode", VardexIIBootProfile(), "TV-VARDEX-HD", 0x3C, twoImages,
         false},
        {"BOOT-mode blocks for another instrument", VardexHDProfile(), "BOOT-VARDEX-II", 0x1A,
         bootBlocks, false},
        {"BOOT-mode blocks for the detected one", VardexIIBootProfile(), "BOOT-VARDEX-II", 0x1A,
         bootBlocks, true},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The open port belongs to the previous case's instrument, so it is closed before the next
        // one starts.
        g_SerialPort.Close();
        InstrumentSimulator& instrument = StartInstrument(c.instrument);
        SetModel(c.detectedName, c.detectedModelId);
        const std::string versionBefore = instrument.Profile().version;
        // Boxes pile up over the cases, so each case compares with the count it started from.
        const size_t boxesBefore = m_prompts.Boxes().size();

        const int result = RunScript(c.script);

        // Holds for the refused cases too: one query is enough to refuse, and it is not repeated.
        EXPECT_EQ(NameQueries(), 1);
        // The two kinds of script leave different traces: an image changes the version, while
        // BOOT-mode blocks arrive as a received file.
        const bool image = std::string(c.script).find("SENDHEX") != std::string::npos;
        if (c.sent) {
            EXPECT_EQ(result, kUpdateOk);
            EXPECT_EQ(m_prompts.Boxes().size(), boxesBefore);
            if (image) {
                EXPECT_EQ(instrument.Profile().version, "9.99");
            } else {
                ASSERT_EQ(instrument.ReceivedFiles().size(), 1u);
                EXPECT_TRUE(instrument.ReceivedFiles()[0].complete);
            }
            continue;
        }
        EXPECT_EQ(result, kUpdateOtherInstrument);
        // The query is the only line that arrived, so neither the first image nor the second was
        // begun after the refusal.
        EXPECT_EQ(instrument.ReceivedLines(), std::vector<std::string>{"*?MN"});
        EXPECT_TRUE(instrument.ImageRecords().empty());
        EXPECT_TRUE(instrument.ReceivedFiles().empty());
        // An unchanged version shows that no image took effect, even in part.
        EXPECT_EQ(instrument.Profile().version, versionBefore);
        const std::string port = instrument.SlavePath();
        const std::string answering = instrument.Profile().name;
        ASSERT_EQ(m_prompts.Boxes().size(), boxesBefore + 1);
        EXPECT_EQ(m_prompts.Boxes().back().text,
                  "The equipment at port " + port +
                      " is not the one detected: nothing was sent.\nDetected: " + c.detectedName +
                      "\nAnswering now: " + answering);
        EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");
        EXPECT_EQ(m_prompts.Boxes().back().kind, BoxKind::Error);
        EXPECT_TRUE(Logged("Firmware not sent: the equipment at port " + port + " answers " +
                           answering + ", the equipment detected is " + c.detectedName));
    }
}

// A refused name query ends the run as a refused command does, and nothing is sent.
TEST_F(FirmwareTargetTest, ARefusedNameQueryEndsTheRunUnsent) {
    InstrumentSimulator& instrument = StartInstrument(VardexIIProfile());
    // The simulator refuses this one line, so the run fails before it knows which instrument
    // answers.
    instrument.SetRefusedLine("*?MN");

    EXPECT_EQ(RunScript("SENDHEX image.hex *UF\r\n"), kUpdateNak);

    EXPECT_EQ(instrument.ReceivedLines(), std::vector<std::string>{"*?MN"});
    EXPECT_TRUE(instrument.ImageRecords().empty());
    // An unreadable name has its own log text, so it can be told from a name that was read and did
    // not fit.
    EXPECT_TRUE(Logged("Firmware not sent: the name of the equipment could not be read"));
}
