/*
 * Drives the senders of image and resource files against a simulated instrument, mostly through
 * short PRO scripts and sometimes by calling CEquipmentUpdate directly. A test writes its files
 * into the package folder, sets a fault in the simulator if it needs one, runs the send and then
 * checks what the instrument received, what was logged or what the progress page was told. Scripts
 * end with a numeric code, 9 for a full run and 10 for an abort, while the resource senders answer
 * with strings. A send is stopped through the global run flag, which two tests clear in
 * mid-transfer.
 */
#include "support/EventBound.h"
#include "update/EquipmentUpdate.h"
#include "update/ImageFiles.h"
#include "update/ProInterpreter.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Byte i is (i * 37 + 11) mod 256: 11, 48, 85 and so on. As 37 is odd, the values run through all
// 256 before they repeat, so a lost or doubled byte shows when the received data is compared.
std::string Bytes(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    return bytes;
}

// Clears the run flag when the status line has been written `count` times.
class StopAtStatus : public RecordingProgress {
public:
    explicit StopAtStatus(int count) : m_remaining(count) {}
    // Runs inside the sender's own progress call, so the stop falls at a fixed point of the
    // transfer and not at a moment that depends on a second thread.
    void SetStatusLine(UpdatePage page, const std::string& text) override {
        RecordingProgress::SetStatusLine(page, text);
        // Empty texts do not count, since && skips the decrement for them. The flag is cleared at
        // the step to zero; later texts only take the counter below it.
        if (!text.empty() && --m_remaining == 0)
            g_bTransferRunning = false;
    }

private:
    // Non-empty texts left before the stop. It has to start at 1 or more, because the decrement
    // comes before the test for zero.
    int m_remaining;
};

} // namespace

class SenderTest : public UpdateTestFixture {
protected:
    // Overwrites test.pro and uses a new interpreter on each call, so a test can run several
    // scripts in turn without interpreter state from the one before.
    int Run(const std::string& script) {
        WritePackageFile("test.pro", script);
        CProInterpreter interpreter;
        return interpreter.RunProFile(m_package, "test.pro", "");
    }

    std::vector<std::string> StatusLines() const {
        return m_progress.Page(UpdatePage::Manual).statusHistory;
    }
};

TEST_F(SenderTest, MotorolaLinesGoWithThePrefixAndCountOnTheStatusLine) {
    InstrumentSimulator& instrument = StartInstrument();
    std::string image = MotorolaImage(1);
    WritePackageFile("FW.S19", image);
    // The script differs in case from the file on disk and from the prefix on the wire: fw.s19 has
    // to find FW.S19, and *up has to go out as *UP.
    EXPECT_EQ(Run("SENDMOTO fw.s19 *up\n"), 9);
    std::vector<std::string> expected{"*?MN"}; // the instrument is asked for its name first
    for (const std::string& line : TextLines(image))
        expected.push_back("*UP" + line);
    EXPECT_EQ(instrument.ReceivedLines(), expected);
    EXPECT_EQ(instrument.ImageRecords(), TextLines(image));
    std::vector<std::string> status = StatusLines();
    EXPECT_NE(std::find(status.begin(), status.end(), "T120 1 T119 3"), status.end());
    EXPECT_NE(std::find(status.begin(), status.end(), "T120 3 T119 3"), status.end());
    EXPECT_TRUE(Logged("Successfully sent data to the equipment"));
    // Four steps fit one script line plus the three image records that the status texts above
    // count.
    EXPECT_EQ(m_progress.Page(UpdatePage::Manual).range, 4);
}

TEST_F(SenderTest, IntelHexSendsOnlyRecordLinesAndEmptyMotorolaLinesGoAsPrefix) {
    InstrumentSimulator& instrument = StartInstrument();
    std::string image = IntelHexImage(2);
    WritePackageFile("fw.hex", "; built for tests\r\n" + image);
    EXPECT_EQ(Run("SENDHEX fw.hex *UH\n"), 9);
    EXPECT_EQ(instrument.ImageRecords(), TextLines(image));

    // Without this the lines of the first image would still be in ReceivedLines() below. The
    // second run asks for the name again, so *?MN is expected once more.
    instrument.ClearRecords();
    WritePackageFile("gap.s19", "S9030000FC\r\n\r\n");
    EXPECT_EQ(Run("SENDMOTO gap.s19 *UP\n"), 9);
    EXPECT_EQ(instrument.ReceivedLines(),
              (std::vector<std::string>{"*?MN", "*UPS9030000FC", "*UP"}));
}

TEST_F(SenderTest, NakAtLineKStopsWithItsLine) {
    InstrumentSimulator& instrument = StartInstrument();
    std::string image = MotorolaImage(8);
    WritePackageFile("fw.s19", image);
    instrument.SetNakAtLine(5); // the name query comes first
    EXPECT_EQ(Run("SENDMOTO fw.s19 *UP\nLOG YES\n"), 5);
    EXPECT_TRUE(
        Logged("NAK received for the command :*UP" + TextLines(image)[3] + " at line no. :4"));
    EXPECT_EQ(instrument.ReceivedLines().size(), 5u);
    // LOG YES would have logged this text, so its absence shows that the script did not go on
    // after the refused line.
    EXPECT_FALSE(Logged("Log Enabled"));
}

TEST_F(SenderTest, UnacknowledgedLineIsNeverASuccess) {
    InstrumentSimulator& instrument = StartInstrument();
    WritePackageFile("fw.s19", MotorolaImage(5));
    // Nothing detected, so no name query: the junk meets the first image line.
    SetModel("", -1);
    instrument.SetJunkBeforeAck("?");
    // Code 2 stands apart from the 5 of a NAK: here the answer was neither an acknowledgement nor
    // a refusal, and the send ends after that one line.
    EXPECT_EQ(Run("SENDMOTO fw.s19 *UP\n"), 2);
    EXPECT_TRUE(LoggedStartingWith("No acknowledgement received for the command :*UPS0"));
    EXPECT_TRUE(Logged("Error in sending data to the equipment"));
    EXPECT_EQ(instrument.ReceivedLines().size(), 1u);
}

TEST_F(SenderTest, ImageWithoutDataLinesOrUnreadable) {
    StartInstrument();
    WritePackageFile("notes.hex", "no records here\r\n");
    CEquipmentUpdate update;
    // A readable file without a single record gives 2, the general send error; a file that cannot
    // be found gives 283. The last check shows that a script passes the sender's code on
    // unchanged.
    EXPECT_EQ(update.TransmitIntelHexFile("notes.hex *UH", m_package), 2);
    EXPECT_TRUE(Logged("Error in sending data to the equipment"));
    EXPECT_EQ(update.TransmitMotorolaFile("absent.s19 *UP", m_package), 283);
    EXPECT_TRUE(Logged("No such file or directory : " + m_package + "absent.s19"));
    EXPECT_EQ(Run("SENDMOTO absent.s19 *UP\n"), 283);
}

TEST_F(SenderTest, AbortMidImageReturnsTenAndRestoresATvInstrument) {
    InstrumentSimulator& instrument = StartInstrument();
    WritePackageFile("fw.s19", MotorolaImage(400));
    // Clears the flag from outside once five lines have arrived, while Run blocks this thread. The
    // join comes before the checks, so the lambda's reference to the simulator is no longer in use
    // when they run.
    std::thread stopper([&] {
        instrument.WaitForLines(5, kEventBoundMs);
        g_bTransferRunning = false;
    });
    int result = Run("SENDMOTO fw.s19 *UP\n");
    stopper.join();
    EXPECT_EQ(result, 10);
    EXPECT_TRUE(Logged("User abort while reading HEX file"));
    // The full image would be 402 records plus the name query, 403 lines in all, so a count below
    // 402 means that the send was cut short.
    EXPECT_LT(instrument.ReceivedLines().size(), 402u);
    // The model name holds "TV": the PC side is left at 230400 baud after "*SB115200".
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 230400);
}

TEST_F(SenderTest, ResourceBlocksOfFiftyBytes) {
    InstrumentSimulator& instrument = StartInstrument();
    WritePackageFile("Logo.bmp", Bytes(100));
    WritePackageFile("long.bmp", Bytes(120));
    // 100 bytes fill two blocks of 50 exactly, with no empty third one; 120 bytes need three, the
    // last holding 20.
    EXPECT_EQ(Run("SENDRESOURCE logo.bmp 05\nSENDRESOURCE long.bmp 06\n"), 9);
    std::vector<SimReceivedFile> files = instrument.ReceivedFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].header, "*FL");
    EXPECT_EQ(files[0].name, "logo"); // the script's spelling, without the extension
    EXPECT_EQ(files[0].folderCode, "05");
    EXPECT_EQ(files[0].blockSize, 50u);
    EXPECT_EQ(files[0].blocks, 2);
    EXPECT_EQ(files[0].data, Bytes(100));
    EXPECT_TRUE(files[0].complete);
    EXPECT_EQ(files[1].blocks, 3);
    EXPECT_EQ(files[1].data, Bytes(120));
    EXPECT_TRUE(Logged("logo.bmp file sent successfully to the equipment"));
    std::vector<std::string> status = StatusLines();
    EXPECT_NE(std::find(status.begin(), status.end(), "T104 logo.bmp T105"), status.end());
    EXPECT_EQ(status.back(), "");
}

TEST_F(SenderTest, BootModeBlocksAndHeader) {
    InstrumentSimulator& instrument = StartInstrument();
    WritePackageFile("picture.bmp", Bytes(12000));
    // Here the folder code comes before the file name, the reverse of SENDRESOURCE. The 12000
    // bytes go as one block of 10240 and one of 1760, and the header keeps the extension that
    // normal mode drops.
    EXPECT_EQ(Run("SENDBOOTRES 05 picture.bmp\n"), 9);
    std::vector<SimReceivedFile> files = instrument.ReceivedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].header, "*LR");
    EXPECT_EQ(files[0].name, "picture.bmp");
    EXPECT_EQ(files[0].blockSize, 10240u);
    EXPECT_EQ(files[0].data, Bytes(12000));
    EXPECT_TRUE(Logged("picture.bmp file send sucessfully to the equipment"));
    EXPECT_TRUE(Logged("Command executed : 05 picture.bmp"));
    // The script line, one step per block (the short last block ends the send), the reset.
    EXPECT_EQ(m_progress.Page(UpdatePage::Manual).barHistory, (std::vector<int>{1, 2, 3, 0}));
    std::vector<std::string> status = StatusLines();
    EXPECT_NE(std::find(status.begin(), status.end(), "T104 picture.bmp"), status.end());
}

TEST_F(SenderTest, ResourceFailures) {
    InstrumentSimulator& instrument = StartInstrument();
    WritePackageFile("logo.bmp", Bytes(200));
    EXPECT_EQ(Run("SENDRESOURCE absent.bmp 05\n"), 285);
    EXPECT_TRUE(Logged("Resource file not found :" + m_package + "absent.bmp"));
    // The package does hold logo.bmp, but the name with ../ in front gets the same 285 as an
    // absent file. Leaving out the arguments gives 4 instead.
    EXPECT_EQ(Run("SENDRESOURCE ../logo.bmp 05\n"), 285);
    EXPECT_EQ(Run("SENDRESOURCE\n"), 4);

    // Folder code and name go into the header line: a control character is refused unsent.
    const size_t linesBefore = instrument.ReceivedLines().size();
    // Counts are compared with those from before the two calls, so that earlier traffic in this
    // test cannot affect the check.
    const size_t filesBefore = instrument.ReceivedFiles().size();
    // The carriage return sits in the folder code here and in the file name in the next call, so
    // both header fields are covered. The log shows it as <0D>.
    EXPECT_EQ(CEquipmentUpdate().SendResourceFile(m_package + "logo.bmp", "logo.bmp", "05\r*ZZ99"),
              "Error");
    EXPECT_EQ(CEquipmentUpdate().SendResourceFileBootMode("05", "logo\r*ZZ99.bmp",
                                                          m_package + "logo.bmp"),
              "Error");
    EXPECT_EQ(instrument.ReceivedLines().size(), linesBefore);
    EXPECT_EQ(instrument.ReceivedFiles().size(), filesBefore);
    EXPECT_TRUE(Logged("Resource header refused, control character in the folder code or the file "
                       "name : 05<0D>*ZZ99 logo.bmp"));

    // The 200 bytes make four blocks, so the refusal falls inside the transfer. The script turns
    // it into 286, while the direct call further down returns "Error".
    instrument.SetNakAtBlock(2);
    EXPECT_EQ(Run("SENDRESOURCE logo.bmp 05\n"), 286);
    EXPECT_TRUE(Logged("Error while sending block : 2"));
    EXPECT_TRUE(Logged("Error in sending resource file :" + m_package + "logo.bmp"));

    instrument.SetNak(true);
    EXPECT_EQ(CEquipmentUpdate().SendResourceFile(m_package + "logo.bmp", "logo.bmp", "05"),
              "Error");
}

TEST_F(SenderTest, ClearedRunFlagStopsAfterTheThirdBlock) {
    InstrumentSimulator& instrument = StartInstrument();
    WritePackageFile("logo.bmp", Bytes(300));
    StopAtStatus stopper(3);
    // 300 bytes would be six blocks; the third status text clears the flag and the instrument ends
    // up with three. "UPDATE_STOP" keeps a user's stop apart from the "Error" of a failed send.
    EXPECT_EQ(CEquipmentUpdate().SendResourceFile(m_package + "logo.bmp", "logo.bmp", "05"),
              "UPDATE_STOP");
    EXPECT_TRUE(Logged("User abort while sending resource file"));
    std::vector<SimReceivedFile> files = instrument.ReceivedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].blocks, 3);
}
