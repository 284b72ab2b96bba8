/*
 * Runs short scripts through the interpreter against a simulated instrument and checks four
 * outcomes: the return code, the lines that reached the instrument, the shared variables and the
 * log. A test first starts and configures the simulator if it needs the link, then writes a script
 * into the package folder and runs it. The variables are globals, so values set in C++ or by one
 * run are visible to the next run of the same test. In the codes checked here 9 means the script
 * ran to its end, 4 that a command was refused or got no usable answer, and 5, 6 and 7 are link
 * failures.
 */
#include "link/Serial.h"
#include "support/OwnTime.h"
#include "update/ProCommands.h"
#include "update/ProInterpreter.h"
#include "update/ProVariables.h"
#include "update/UpdateLink.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>

class ProCommandTest : public UpdateTestFixture {
protected:
    // Rewrites test.pro on each call, so one test can run several scripts in turn. The interpreter
    // is destroyed on return; a test that needs its State() afterwards has to build its own.
    int Run(const std::string& script) {
        WritePackageFile("test.pro", script);
        CProInterpreter interpreter;
        return interpreter.RunProFile(m_package, "test.pro", "");
    }

    // Matches a whole received line, not a part of it. m_simulator is dereferenced unchecked, so
    // tests that call this start the instrument first.
    bool Received(const std::string& line) const {
        std::vector<std::string> lines = m_simulator->ReceivedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(ProCommandTest, ReadStoresByteAndWordAnswers) {
    // Command type 0: the instrument echoes three characters of the query before the value.
    InstrumentSimulator& instrument = StartInstrument(VardexProfile());
    instrument.SetQueryAnswer("*?XY", "7F");
    // Z is not a hexadecimal digit: B06 becomes 0 and the script still goes on.
    instrument.SetQueryAnswer("*?ZZ", "Z");
    instrument.SetQueryAnswer("*?LV", "2A");
    // A word answer is read from its third character: here the query's third character "0".
    instrument.SetQueryAnswer("*?0W", "1234");
    // The trailing comma after *?LV leaves an empty third field, which READ accepts. SWAP
    // exchanges the two bytes, so 1234 is stored as 0x3412 in W02 but as 0x1234 through I03, which
    // shares the word table.
    EXPECT_EQ(Run("READ(B05,*?XY)\nREAD(B06,*?ZZ)\nREAD(B1F,*?LV,)\n"
                  "READ(W02,*?0W,SWAP)\nREAD(I03,*?0W)\n"),
              9);
    EXPECT_TRUE(Received("*?XY"));
    EXPECT_EQ(g_ProByteVars[5], 0x7Fu);
    EXPECT_EQ(g_ProByteVars[6], 0u);
    // READ takes its index as hexadecimal: 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(g_ProByteVars[31], 0x2Au);
    EXPECT_TRUE(Logged("Result after trimming is : 7F"));
    EXPECT_EQ(g_ProWordVars[2], 0x3412u);
    EXPECT_EQ(g_ProWordVars[3], 0x1234u);
}

TEST_F(ProCommandTest, ReadRefusals) {
    InstrumentSimulator& instrument = StartInstrument(VardexProfile());
    // A bad index and an unknown variable letter are both refused before the query goes out, which
    // the empty list of received lines shows.
    EXPECT_EQ(Run("READ(B100,*?LV,)\n"), 4);
    EXPECT_TRUE(Logged("Wrong index specified in the READ command variable"));
    EXPECT_EQ(Run("READ(X01,*?LV)\n"), 4);
    EXPECT_TRUE(instrument.ReceivedLines().empty());
    // The line number counts from this call, and one line gets the NAK. The READ after the next
    // one therefore meets only the delay set for it.
    instrument.SetNakAtLine(1);
    EXPECT_EQ(Run("READ(B01,*?LV)\n"), 5);
    EXPECT_TRUE(Logged("Error occured while issuing READ command to the equipment"));
    // An answer this late counts as no answer. READ then returns 4, the same code as for a bad
    // variable, so the log line is what tells the two cases apart.
    instrument.SetAnswerDelayMs(2000);
    EXPECT_EQ(Run("READ(B01,*?LV)\n"), 4);
    EXPECT_TRUE(Logged("NULL value received after issuing READ command to the equipment"));
}

TEST_F(ProCommandTest, WriteAppendsTheValueAndIgnoresTheAnswer) {
    InstrumentSimulator& instrument = StartInstrument();
    g_ProByteVars[3] = 10;
    g_ProWordVars[3] = 0x1234;
    // The value is appended as upper-case hexadecimal, two digits for a byte and four for a word:
    // 10 goes out as 0A, and 0x1234 as 3412 with SWAP.
    EXPECT_EQ(Run("WRITE(B03,*XY)\nWRITE(W03,*XY,SWAP)\nWRITE(I03,*XZ)\n"), 9);
    EXPECT_TRUE(Received("*XY0A"));
    EXPECT_TRUE(Received("*XY3412"));
    EXPECT_TRUE(Received("*XZ1234"));
    // A NAK does not stop the script here, unlike with READ or SEND; a bad index still does.
    instrument.SetNak(true);
    EXPECT_EQ(Run("WRITE(B03,*XY)\n"), 9);
    EXPECT_EQ(Run("WRITE(B100,*XY)\n"), 4);
}

TEST_F(ProCommandTest, SetMasksAndSwaps) {
    // Values are hexadecimal and cut to the width of the variable: 1FF & FF gives FF for a byte,
    // 12345 & FFFF gives 2345 for a word. The bad index B100 does not stop the script here,
    // whereas READ and WRITE return 4 for it.
    EXPECT_EQ(Run("SET(B01,1FF)\nSET(W01,1234,SWAP)\nSET(W04,12345)\nSET(B100,5)\n"), 9);
    EXPECT_EQ(g_ProByteVars[1], 0xFFu);
    EXPECT_EQ(g_ProWordVars[1], 0x3412u);
    EXPECT_EQ(g_ProWordVars[4], 0x2345u);
    EXPECT_EQ(Run("SET\n"), 4);
}

TEST_F(ProCommandTest, CalcUsesDecimalNumbersAndRefusesBadOperands) {
    g_ProByteVars[10] = 50;
    g_ProByteVars[11] = 8;
    g_ProWordVars[2] = 0;
    // Indexes are decimal here, so B10 is element 10, not 16 as a hexadecimal reading would give.
    // The unknown operator % leaves the script running.
    EXPECT_EQ(Run("CALC(B10,-,B11,W2)\nCALC(B10,*,B11,B20)\nCALC(B10,/,B11,I21)\n"
                  "CALC(B11,-,B10,W22)\nCALC(B1,%,B2,B3)\n"),
              9);
    EXPECT_EQ(g_ProWordVars[2], 42u);
    EXPECT_EQ(g_ProByteVars[20], 400u); // the full result, not masked
    // Integer division drops the remainder: 50 / 8 = 6.
    EXPECT_EQ(g_ProWordVars[21], 6u);
    // 8 - 50 = -42 wraps round in unsigned 32-bit arithmetic to 0xFFFFFFD6.
    EXPECT_EQ(g_ProWordVars[22], 0xFFFFFFD6u);

    g_ProByteVars[12] = 0;
    // The 77 is a marker: it must still be there after the refused division, which shows that the
    // target is not written.
    g_ProByteVars[13] = 77;
    EXPECT_EQ(Run("CALC(B10,/,B12,B13)\n"), 4);
    EXPECT_TRUE(Logged("Division by zero in the CALC command : (B10,/,B12,B13)"));
    EXPECT_EQ(g_ProByteVars[13], 77u);
    // The target is checked as well as the operands, and the log quotes the argument as it stood
    // in the script.
    EXPECT_EQ(Run("CALC(B10,+,B11,B300)\n"), 4);
    EXPECT_TRUE(Logged("Wrong variable specified in the CALC command : (B10,+,B11,B300)"));
}

TEST_F(ProCommandTest, SendForceAndTheirLinkFailures) {
    InstrumentSimulator& instrument = StartInstrument();
    EXPECT_EQ(Run("SEND *AB\nFORCE *CD\n"), 9);
    EXPECT_TRUE(Received("*AB"));
    EXPECT_TRUE(Received("*CD"));
    EXPECT_TRUE(Logged("Inside SendCommand"));
    instrument.SetNakAtLine(1);
    EXPECT_EQ(Run("SEND *AB\n"), 5);
    // The NAK set above was used up by SEND, so it has to be set again for FORCE.
    instrument.SetNakAtLine(1);
    EXPECT_EQ(Run("FORCE *AB\n"), 5);
    // This setting lasts until it is cleared. It is switched off below so that the SEND case can
    // fail for the missing XON with 7 and not for the missing XOFF with 6.
    instrument.SetNoXoff(true);
    EXPECT_EQ(Run("FORCE *AB\n"), 6);
    instrument.SetNoXoff(false);
    instrument.SetNoXonBetweenExchanges();
    EXPECT_EQ(Run("SEND *AB\n"), 7);
}

TEST_F(ProCommandTest, TestSetsTheErrorFlagForIfError) {
    InstrumentSimulator& instrument = StartInstrument();
    instrument.SetNakAtLine(1);
    // The first TEST meets the NAK and raises the flag, the second is accepted and clears it. LOG
    // YES stands in the branch that should run each time, so two "Log Enabled" and no "Log
    // Disabled" prove both choices.
    std::string script = "TEST *XX\nIFERROR\nLOG YES\nELSE\nLOG NO\nENDIF\n"
                         "TEST *YY\nIFERROR\nLOG NO\nELSE\nLOG YES\nENDIF\n";
    EXPECT_EQ(Run(script), 9);
    std::vector<std::string> entries = LogEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Log Enabled"), 2);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Log Disabled"), 0);
    // TEST turns a NAK into a flag, but a missing XOFF still ends the script with its own code.
    instrument.SetNoXoff(true);
    EXPECT_EQ(Run("TEST *XX\n"), 6);
}

TEST_F(ProCommandTest, VersionBlocksAskTheInstrument) {
    InstrumentSimulator& instrument = StartInstrument();
    instrument.SetQueryAnswer("*?VE", "V01.20.3");
    instrument.SetQueryAnswer("*?VER", "2.9.1");
    // IFVER4 sees 1.20.3: below 2.10, and not equal to 1.3 because the text 1.2 sorts below it.
    // IFVERDIS sees 2.9.1: below 2.10.05 since minor 9 is below 10, equal to itself, not above
    // itself. That makes three YES and no NO.
    std::string script = "IFVER4 < 2.10\nLOG YES\nELSE\nLOG NO\nENDIF\n"
                         "IFVER4 = 1.3\nLOG NO\nENDIF\n"
                         "IFVERDIS < 2.10.05\nLOG YES\nENDIF\n"
                         "IFVERDIS = 2.9.1\nLOG YES\nENDIF\n"
                         "IFVERDIS > 2.9.1\nLOG NO\nENDIF\n";
    EXPECT_EQ(Run(script), 9);
    EXPECT_TRUE(Logged("After trimming version :1.20.3"));
    EXPECT_TRUE(Logged("After trimming version : 2.9.1"));
    std::vector<std::string> entries = LogEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Log Enabled"), 3);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Log Disabled"), 0);

    // When the version query fails, no branch is chosen and the link code ends the script.
    instrument.SetNakAtLine(1);
    EXPECT_EQ(Run("IFVER4 < 2.10\nLOG YES\nENDIF\n"), 5);
}

TEST_F(ProCommandTest, AskKeepsMajorMinorOfTheAnswer) {
    InstrumentSimulator& instrument = StartInstrument();
    instrument.SetQueryAnswer("*?QQ", "3.10.7");
    WritePackageFile("ask.pro", "ASK *?QQ\n");
    // Built here and not through Run, because lastAnswer is read from the interpreter after the
    // script has ended.
    CProInterpreter interpreter;
    EXPECT_EQ(interpreter.RunProFile(m_package, "ask.pro"), 9);
    EXPECT_EQ(interpreter.State().lastAnswer, "3.10");
    EXPECT_EQ(Run("ASK\n"), 4);
    // An empty value after the echo stops the script as a link failure.
    EXPECT_EQ(Run("ASK *?NONE\n"), 0);
}

TEST_F(ProCommandTest, GetInfoDisListsModulesUntilAnEmptyAnswer) {
    InstrumentSimulator& instrument = StartInstrument();
    // A module has two queries, one for its name and one for its version, both ending in a
    // two-digit number. Putting "0" in front holds for numbers up to 9.
    for (int module = 0; module < 3; ++module) {
        std::string number = "0" + std::to_string(module);
        instrument.SetQueryAnswer("*?NAA" + number, "MOD" + std::to_string(module));
        instrument.SetQueryAnswer("*?VEA" + number, "1." + std::to_string(module));
    }
    EXPECT_EQ(Run("GETINFODIS\n"), 9);
    std::vector<std::string> entries = LogEntries();
    auto moduleLines = std::count_if(entries.begin(), entries.end(), [](const std::string& e) {
        return e.rfind("MODULE ", 0) == 0;
    });
    // Three modules with a name line and a version line each.
    EXPECT_EQ(moduleLines, 6);
    EXPECT_TRUE(Logged("MODULE 0 : is MOD0"));
    EXPECT_TRUE(Logged("MODULE 2 : is 1.2"));
    EXPECT_TRUE(Logged("Total module found is : 3"));
    // The name is asked first. The empty name of module 03 ends the listing, so its version is not
    // queried.
    EXPECT_FALSE(Received("*?VEA03"));

    instrument.SetNakAtLine(2);
    EXPECT_EQ(Run("GETINFODIS\n"), 5);
}

TEST_F(ProCommandTest, PortCommandsAndSkippedBlocks) {
    InstrumentSimulator& instrument = StartInstrument();
    // B1 is 0, so the block is false. Had CLOSECOM run inside it, the port would be closed at the
    // next check.
    EXPECT_EQ(Run("SET(B01,0)\nIF (B1 = 9)\nCLOSECOM\nSWBAUD 230400\nENDIF\n"), 9);
    EXPECT_TRUE(g_SerialPort.IsOpen());
    EXPECT_EQ(Run("CLOSECOM\n"), 9);
    EXPECT_FALSE(g_SerialPort.IsOpen());
    EXPECT_EQ(Run("OPENCOM\n"), 9);
    EXPECT_TRUE(g_SerialPort.IsOpen());
    EXPECT_EQ(Run("SWBAUD 230400\n"), 9);
    EXPECT_EQ(g_SerialPort.GetBaudRate(), 230400);
    // The rate set by SWBAUD does not carry over to the SEND after it: the instrument sees the
    // host at 115200, not 57600.
    EXPECT_EQ(Run("SWBAUD 57600\nSEND *AB\n"), 9);
    EXPECT_EQ(instrument.HostBaud(), 115200);
    EXPECT_EQ(Run("SWBAUD\n"), 4);
}

TEST_F(ProCommandTest, WaitAnswerLogsWhatCame) {
    // Only the instrument's XON follows the command, and the script goes on.
    StartInstrument();
    EXPECT_EQ(Run("SEND *AB\nWAITANSWER (OK)\nLOG YES\n"), 9);
    EXPECT_TRUE(LoggedStartingWith("Result for the WAITANSWER command is : "));
    EXPECT_TRUE(Logged("Log Enabled"));
    EXPECT_TRUE(Logged("WRONG ANSWER for : OK"));
}

TEST_F(ProCommandTest, UserFacingCommands) {
    // No instrument is started: these commands get by without the link.
    EXPECT_EQ(Run("GETKEY\nALERT\nDISPLAY Please wait\nLOG YES\n"), 9);
    std::vector<ShownBox> boxes = m_prompts.Boxes();
    // An ASSERT, because boxes[0] is read next and must exist.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "T580");
    EXPECT_EQ(boxes[0].caption, "T581");
    EXPECT_EQ(m_progress.BeepCount(), 1);
    std::vector<std::string> status = m_progress.Page(UpdatePage::Manual).statusHistory;
    EXPECT_NE(std::find(status.begin(), status.end(), "T167"), status.end());
    EXPECT_TRUE(Logged("Command executed  : GETKEY process paused"));
    EXPECT_TRUE(Logged("Command executed : DISPLAY Please wait"));
    EXPECT_EQ(Run("WAIT 0\nWAIT\n"), 4);
}

TEST_F(ProCommandTest, GetResourceStoresTheInstrumentFile) {
    InstrumentSimulator& instrument = StartInstrument();
    // CR, LF and 0x11, the XON byte, mean something to the link, so this content shows that they
    // survive the transfer as data. The blank before "end" matters: a hex escape takes in every
    // hexadecimal digit that follows, and "\x11e" would be a different character.
    std::string content = "logo bytes \x01\x02\r\n\x11 end";
    instrument.AddInstrumentFile("05", "logo.bmp", content);
    EXPECT_EQ(Run("GETRESOURCE logo.bmp 05\n"), 9);
    EXPECT_EQ(ReadText(g_strUserFolder + "/GetResource/logo.bmp"), content);
    EXPECT_TRUE(Logged("File received successfully : logo.bmp"));
    std::vector<std::string> status = m_progress.Page(UpdatePage::Manual).statusHistory;
    EXPECT_NE(std::find(status.begin(), status.end(), "T116 logo.bmp"), status.end());

    // A file the instrument does not have fails on the link with 5. A missing argument or a name
    // with a path in it is refused with 4.
    EXPECT_EQ(Run("GETRESOURCE absent.bmp 05\n"), 5);
    EXPECT_EQ(Run("GETRESOURCE logo.bmp\n"), 4);
    EXPECT_EQ(Run("GETRESOURCE ../logo.bmp 05\n"), 4);
    EXPECT_TRUE(Logged("Resource file name refused, not a plain file name : ../logo.bmp"));
}

// A control character in a script argument would put protocol bytes or a second command line on
// the wire; the command is refused unsent and the script stops.
TEST_F(ProCommandTest, ControlCharactersInArgumentsNeverReachTheWire) {
    InstrumentSimulator& instrument = StartInstrument();
    // The named files exist, so that the control character is the reason for the refusal. A
    // missing image would end the run with 283 before its command is reached.
    instrument.AddInstrumentFile("05", "logo.bmp", "logo");
    WritePackageFile("logo.bmp", "logo");
    WritePackageFile("fw.s19", "S9030000FC\r\n");
    WritePackageFile("fw.hex", ":00000001FF\r\n");
    // Covers CR, which would start a second command line, XON (0x11), tab and DEL (0x7F), in file
    // names, group arguments and commands.
    const std::string lines[] = {
        "SEND *AB\r*ZZ99",
        "FORCE *AB\r*ZZ99",
        "TEST *AB\r*ZZ99",
        "ASK *?AB\r*ZZ99",
        "RAWTX *AB\r*ZZ99",
        "READ(B01,*?AB\r*ZZ99)",
        "WRITE(B01,*AB\r*ZZ99)",
        "SENDMOTO fw.s19 *UP\r*ZZ99",
        "SENDHEX fw.hex *UP\x11",
        "SENDRESOURCE logo.bmp 05\r*ZZ99",
        "SENDBOOTRES 05\r*ZZ99 logo.bmp",
        "GETRESOURCE logo.bmp 05\r*ZZ99",
        "GETRESOURCE x\r*ZZ99 05",
        "SEND *A\tB",
        "SEND *AB\x7F",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // LOG YES follows the command under test, so a script that went on after the refusal would
        // leave "Log Enabled" behind.
        EXPECT_EQ(Run(line + "\nLOG YES\n"), 4);
        EXPECT_TRUE(instrument.ReceivedLines().empty());
        EXPECT_TRUE(instrument.ReceivedFiles().empty());
        EXPECT_FALSE(Logged("Log Enabled"));
    }
    // The log shows the CR as <0D>, which keeps the entry on one line.
    EXPECT_TRUE(
        Logged("Command refused, its argument holds a control character : SEND *AB<0D>*ZZ99"));
    EXPECT_FALSE(std::filesystem::exists(g_strUserFolder + "/GetResource/x\r*ZZ99"));
}

// An instrument file name with a CR once went out as two command lines (*?FL05x, *ZZ99) and was
// stored under a name holding the CR.
TEST_F(ProCommandTest, InstrumentFileNamesWithControlCharactersAreRefusedUnsent) {
    InstrumentSimulator& instrument = StartInstrument();
    instrument.AddInstrumentFile("05", "x", "content");
    // Calls the link directly, without a script, so the refusal has to come from the link and not
    // from the interpreter's check of arguments.
    EXPECT_EQ(DefaultUpdateLink().ReceiveFile("x\r*ZZ99", "05", ""), "ReceiveError");
    EXPECT_TRUE(instrument.ReceivedLines().empty());
    // This overload of is_empty throws if the folder does not exist, so the folder must be there
    // even though nothing was received.
    EXPECT_TRUE(std::filesystem::is_empty(g_strUserFolder + "/GetResource"));
}

TEST_F(ProCommandTest, PasswordCommandsNeverReachTheLogInClear) {
    StartInstrument();
    // The password stands in several kinds of command, and glued to an unknown word, whose text
    // goes into the log through the parse error. The wire must carry the digits unchanged while
    // the log shows # in their place.
    EXPECT_EQ(Run("TEST *8613&\nFORCE *27491&\nSEND *8613&\nWRITE(B01,*27491&)\n"
                  "BOGUS*8613&\n"),
              9);
    EXPECT_TRUE(Received("*8613&"));
    EXPECT_TRUE(Received("*27491&"));
    EXPECT_TRUE(Logged("Command executed : TEST *####&"));
    WritePackageFile("fw.s19", "S9030000FC\r\n");
    m_simulator->SetNakAtLine(2); // after the name query
    // The failing line joins the command and the first image line, so the error text is another
    // place where the digits have to be masked.
    EXPECT_EQ(Run("SENDMOTO fw.s19 *8613&\n"), 5);
    EXPECT_TRUE(Logged("NAK received for the command :*####&S9030000FC at line no. :1"));
    for (const std::string& entry : LogEntries()) {
        EXPECT_EQ(entry.find("8613"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("27491"), std::string::npos) << entry;
    }
}

TEST_F(ProCommandTest, WaitsBeyondTheLongestOrNegativeAreRefusedAndTheScriptGoesOn) {
    const std::string beyond = "Wait refused, beyond the longest wait of " +
                               std::to_string(kMaxScriptWaitSeconds) + " seconds : ";
    const std::string negative = "Wait refused, negative number of seconds : ";
    struct Refusal {
        std::string command;
        std::string line;
    };
    // The twenty-digit numbers do not fit in 64 bits; they must still be refused, on the side
    // their sign says, and logged as they were written.
    const Refusal refusals[] = {
        {"WAIT 3000000", beyond + "3000000"},
        {"WAITFLUSHING 3000000", beyond + "3000000"},
        {"WAIT 3601", beyond + "3601"},
        {"WAIT 99999999999999999999", beyond + "99999999999999999999"},
        {"WAIT -5", negative + "-5"},
        {"WAITFLUSHING -1", negative + "-1"},
        {"WAITFLUSHING -99999999999999999999", negative + "-99999999999999999999"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.command);
        const OwnTimer timer;
        EXPECT_EQ(Run(refusal.command + "\nLOG YES\n"), 9);
        // Even the scaled table would pause for minutes had the wait been taken.
        EXPECT_LT(timer.Own(), std::chrono::seconds(2));
        EXPECT_TRUE(Logged(refusal.line));
        EXPECT_TRUE(Logged("Log Enabled"));
        // No delay line may appear, which shows that the wait was refused before it began, not cut
        // short.
        EXPECT_FALSE(LoggedStartingWith("Delay introduced for"));
    }
}
