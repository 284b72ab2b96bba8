/*
 * Checks how the interpreter walks through a script, as opposed to what single commands do. A run
 * has two passes: the first counts the steps for the progress bar and can fail with 116, 283 or
 * 284 before a command runs, the second executes line by line. Scripts put LOG YES on the paths
 * that should be taken and LOG NO mostly on the others, and the tests compare the resulting marks
 * in order. Variables and run state are globals, so some tests set them before the run.
 */
#include "update/ProInterpreter.h"
#include "support/WatchedFifo.h"
#include "update/ImageFiles.h"
#include "update/ProVariables.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

class ProInterpreterTest : public UpdateTestFixture {
protected:
    // Writes the script under a fixed name and runs it with a new interpreter, so labels and
    // blocks of an earlier run cannot leak in.
    int Run(const std::string& script) {
        WritePackageFile("test.pro", script);
        CProInterpreter interpreter;
        return interpreter.RunProFile(m_package, "test.pro", "");
    }

    // The LOG lines of a run, as "Log Enabled" (YES) or "Log Disabled" (anything else), in order;
    // scripts mark the branches they take with them.
    static std::vector<std::string> Marks() {
        std::vector<std::string> marks;
        for (const std::string& entry : LogEntries())
            if (entry == "Log Enabled" || entry == "Log Disabled")
                marks.push_back(entry == "Log Enabled" ? "Y" : "N");
        return marks;
    }
};

TEST_F(ProInterpreterTest, OnlyLogLinesReturnNineAndResetTheProgress) {
    EXPECT_EQ(Run("LOG YES\nLOG 'YES'\nLOG \"YES\"\nLOG no\n"), 9);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"Y", "Y", "Y", "N"}));
    ProgressPageState page = m_progress.Page(UpdatePage::Manual);
    EXPECT_EQ(page.range, 4);
    // The bar moves one step per line and goes back to 0 after a run that succeeds.
    EXPECT_EQ(page.barHistory, (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(page.text, "");
    EXPECT_EQ(g_nUpdateProgress, 0);
}

TEST_F(ProInterpreterTest, StepCountHoldsEveryLineAndTheLastImage) {
    WritePackageFile("first.s19", MotorolaImage(10));
    WritePackageFile("fw.s19", MotorolaImage(498)); // 500 lines with S0 and S9
    // Ten lines, with the three blank ones and the comment counted. The image named in the comment
    // adds nothing.
    std::string script = "LOG YES\n\n\n# SENDMOTO first.s19 *UP\nLOG YES\n\nLOG YES\nLOG YES\n"
                         "LOG YES\nLOG YES\n";
    EXPECT_EQ(Run(script), 9);
    EXPECT_EQ(m_progress.Page(UpdatePage::Manual).range, 10);

    // Two images: only the last one counts. The images are never sent inside a false block.
    script = "SET(B01,0)\nIF (B1 = 1)\nSENDMOTO first.s19 *UP\nSENDMOTO fw.s19 *UP\nENDIF\n";
    EXPECT_EQ(Run(script), 9);
    // 5 script lines plus the 500 lines of fw.s19; first.s19 adds nothing. The count is made even
    // though the block is skipped when the script runs.
    EXPECT_EQ(m_progress.Page(UpdatePage::Manual).range, 505);
    EXPECT_EQ(g_strImageLineCount.Get(), "500");
}

TEST_F(ProInterpreterTest, PassOneFailuresStopBeforeAnyCommand) {
    // The image name has nothing after it, which gives 116; an image that cannot be read gives
    // 283. LOG YES stands in front of the faulty line, so the empty marks below show that counting
    // covers the whole script before its first command runs.
    EXPECT_EQ(Run("LOG YES\nSENDMOTO fw.s19\n"), 116);
    EXPECT_TRUE(Logged(".HEX not specified in the (.PRO) file while getting the total no. of "
                       "lines in HEX file"));
    EXPECT_EQ(Run("LOG YES\nSENDHEX missing.hex *UP\n"), 283);
    EXPECT_TRUE(Logged("Error reading HEX file in counting the no. of lines in the HEX file"));
    EXPECT_EQ(Run("LOG YES\nSENDHEX ../test.pro *UP\n"), 283);
    EXPECT_TRUE(Marks().empty());

    CProInterpreter interpreter;
    EXPECT_EQ(interpreter.RunProFile(m_package, "absent.pro"), 284);
    EXPECT_TRUE(Logged("No such file or directory : " + m_package + "absent.pro"));
}

// Opening a FIFO would hold the run for ever: picked as the script, or named by it as the image,
// it is refused at once as a file that cannot be read.
TEST_F(ProInterpreterTest, AFifoAsTheScriptOrItsImageIsRefusedAtOnce) {
    const WatchedFifo script(m_package + "pipe.pro");
    const WatchedFifo image(m_package + "pipe.s19");
    // Without both pipes the runs would fail for missing files and prove nothing about pipes.
    ASSERT_TRUE(script.Made() && image.Made());
    CProInterpreter interpreter;
    EXPECT_EQ(interpreter.RunProFile(m_package, "pipe.pro"), 284);
    EXPECT_TRUE(Logged("Invalid argument : " + script.Path()));
    EXPECT_EQ(Run("LOG YES\nSENDMOTO pipe.s19 *UP\n"), 283);
    EXPECT_TRUE(Logged("Error reading HEX file in counting the no. of lines in the HEX file"));
    EXPECT_TRUE(Marks().empty());
    // A refusal after opening would already be too late, so the test checks that neither pipe was
    // opened at all.
    EXPECT_FALSE(script.WasOpened());
    EXPECT_FALSE(image.WasOpened());
}

TEST_F(ProInterpreterTest, StepCountsThatLookLikeCodesAreCounts) {
    std::string script;
    // 116 lines give a step count equal to the failure code 116, so the count must not be mistaken
    // for that failure.
    for (int line = 0; line < 116; ++line)
        script += "LOG YES\n";
    EXPECT_EQ(Run(script), 9);
    EXPECT_EQ(m_progress.Page(UpdatePage::Manual).range, 116);
}

TEST_F(ProInterpreterTest, UnknownPageModeEndsTheRun) {
    // The action word selects the progress page; with a word it does not know, the run ends at
    // setting the range.
    g_strActionWord.Set("Video");
    EXPECT_EQ(Run("LOG YES\n"), -1);
    EXPECT_TRUE(Logged("Error while setting progressbar range"));
}

TEST_F(ProInterpreterTest, NestedBlocksInsideAFalseBlockAreSkippedWhole) {
    // B1 is 2, so the outer block is false. The inner IF would be true, but it must be skipped
    // together with its ELSE, which must not be taken for the outer one. BOGUS is skipped without
    // a parse error. The three marks come from the outer ELSE, the IF inside it and the last line.
    std::string script = "SET(B01,2)\n"
                         "IF (B1 = 3)\n"
                         "  LOG NO\n"
                         "  IF (B1 = 2)\n"
                         "    LOG NO\n"
                         "  ELSE\n"
                         "    LOG NO\n"
                         "  ENDIF\n"
                         "  BOGUS word\n"
                         "ELSE\n"
                         "  LOG YES\n"
                         "  IF (B1 <> 5)\n"
                         "    LOG YES\n"
                         "  ENDIF\n"
                         "ENDIF\n"
                         "LOG YES\n";
    EXPECT_EQ(Run(script), 9);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"Y", "Y", "Y"}));
    EXPECT_FALSE(LoggedStartingWith("Parse error"));
}

TEST_F(ProInterpreterTest, StrayEndIfLeavesBlocksPairing) {
    // The ENDIF in front has no IF. It must not upset the pairing, or the later false block would
    // end at the wrong line.
    std::string script = "ENDIF\nSET(B01,1)\nIF (B1 = 2)\nLOG NO\nELSE\nLOG YES\nENDIF\nLOG YES\n";
    EXPECT_EQ(Run(script), 9);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"Y", "Y"}));
}

TEST_F(ProInterpreterTest, JumpGoesOnAfterTheLabelLine) {
    // B2 counts 1, 2, 3 in steps of B3, and the jump is taken while it is below 3, so the loop
    // logs three times. Label names keep their case: "loop" matches no label, and the script goes
    // on to LOG NO.
    std::string script = "SET(B02,0)\n"
                         ":LOOP\n"
                         "LOG YES\n"
                         "CALC(B2,+,B3,B2)\n"
                         "IF (B2 < 3)\n"
                         "JUMP LOOP\n"
                         "ENDIF\n"
                         "JUMP loop\n"
                         "LOG NO\n";
    // CALC takes variables as operands, so the step of 1 has to sit in B3 before the run.
    g_ProByteVars[3] = 1;
    EXPECT_EQ(Run(script), 9);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"Y", "Y", "Y", "N"}));
    EXPECT_TRUE(Logged("Jump value found = :LOOP"));
    EXPECT_TRUE(Logged("Command executed : JUMP  loop"));
}

TEST_F(ProInterpreterTest, UnknownWordsAreLoggedAndSkipped) {
    EXPECT_EQ(Run("FROB 1\nLOG YES\n"), 9);
    EXPECT_TRUE(Logged("Parse error in the command :FROB"));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"Y"}));
}

TEST_F(ProInterpreterTest, ClearedRunFlagAbortsAtTheNextLine) {
    // The flag is checked before a line is executed, so even the first LOG does not run.
    g_bTransferRunning = false;
    EXPECT_EQ(Run("LOG YES\n"), 10);
    EXPECT_TRUE(Logged("User abort in Update process"));
    EXPECT_TRUE(Marks().empty());
}

TEST_F(ProInterpreterTest, AFailingCommandStopsTheScriptWithItsCode) {
    // SEND without an argument fails on the second line; the code is returned and also left in
    // g_nUpdateStatus.
    EXPECT_EQ(Run("LOG YES\nSEND\nLOG YES\n"), 4);
    EXPECT_EQ(g_nUpdateStatus, 4);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"Y"}));
    // The progress controls keep their state after a failure.
    EXPECT_EQ(m_progress.Page(UpdatePage::Manual).bar, 2);
}
