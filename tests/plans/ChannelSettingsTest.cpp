/*
 * Exercises the editing of channel settings and plan header defaults through ChannelPlanEditor,
 * against a store holding one plan with one channel. A test passes the text a user would pick or
 * type, then checks the returned SettingOutcome, the text stored in the record, the two modified
 * flags, the log and the messages. The outcome tells the caller how to update its list (append,
 * replace, remove, rebuild or leave alone) and whether to rewrite the edit field. Tests that need
 * a particular earlier value write it straight into the record, which bypasses the editor and its
 * logging.
 */
#include "PlanTestFixture.h"

#include "plans/ChannelPlanEditor.h"

class ChannelSettings : public PlanTestFixture {
protected:
    // The flags are cleared last, after the plan has been built, so a flag found true later was
    // raised by the calls under test and not by the setup.
    void SetUp() override {
        PlanTestFixture::SetUp();
        m_store.NewPlan();
        m_store.AddChannel(0, 0, MakeChannel("A(474.00)", "474000", "476.75"));
        m_store.Record(0).m_bModified = false;
        g_bPlanModified = false;
    }

    // Returns a reference into the store, so assigning through it changes the record without
    // touching the flags, the log or the messages.
    PlanChannel& Channel() { return m_store.Record(0).m_channels[0]; }
    void SetBand(const std::string& band) { m_store.Record(0).m_strBand = band; }

    ChannelPlanEditor m_editor{m_store};
    // Plan index first, then channel index. A value of -1 stands for nothing selected, as the
    // refusal tests use it.
    const PlanSelection m_selected{0, 0};
};

// Follows one setting through its three outcomes: an empty setting is appended, a different value
// replaces it, and the same value again is Unchanged. On a replacement the outcome also carries
// the old row, \"PAL BG\", so the caller can find the line to overwrite.
TEST_F(ChannelSettings, AChoiceIsAppendedThenReplacedInPlace) {
    const SettingOutcome first =
        m_editor.AddChannelChoice(m_selected, ChannelSetting::System, "PAL BG");
    EXPECT_EQ(first.change, SettingChange::Appended);
    EXPECT_EQ(first.row, "PAL BG");
    EXPECT_TRUE(m_store.Record(0).m_bModified);
    EXPECT_TRUE(g_bPlanModified);
    EXPECT_TRUE(Logged("Added Channel configuration Syst. : PAL BG"));
    EXPECT_TRUE(m_messages.Contains("T492PAL BG\n"));

    const SettingOutcome second =
        m_editor.AddChannelChoice(m_selected, ChannelSetting::System, "PAL I");
    EXPECT_EQ(second.change, SettingChange::Replaced);
    EXPECT_EQ(second.replacedRow, "PAL BG");
    EXPECT_EQ(second.row, "PAL I");
    EXPECT_EQ(Channel().Setting(ChannelSetting::System), "PAL I");

    EXPECT_EQ(m_editor.AddChannelChoice(m_selected, ChannelSetting::System, "PAL I").change,
              SettingChange::Unchanged);
    // An empty choice is not an error here: with a channel selected it reports Unchanged, whereas
    // an empty row passed to the delete is Refused.
    EXPECT_EQ(m_editor.AddChannelChoice(m_selected, ChannelSetting::Guard, "").change,
              SettingChange::Unchanged);
}

// Two values of the same setting are logged with different wording. The texts are compared letter
// for letter, so tidying the spelling in the editor would fail this test.
TEST_F(ChannelSettings, TheConstellationLinesKeepTheirOwnWords) {
    m_editor.AddChannelChoice(m_selected, ChannelSetting::Constellation, "QPSK CONSTEL");
    m_editor.AddChannelChoice(m_selected, ChannelSetting::Constellation, "8PSK CONSTEL");
    EXPECT_TRUE(Logged("Added Channel configuration constelllation : QPSK CONSTEL"));
    EXPECT_TRUE(Logged("Added Channel configuration CONSTEL : 8PSK CONSTEL"));
}

// Choosing a type clears the system, LNB and bandwidth stored before it, which is why the outcome
// is Rebuilt: the caller's whole list is out of date, not one row. Deleting the type is narrower
// and takes away that single row.
TEST_F(ChannelSettings, ANewTypeEmptiesTheOtherSettingsAndDeletingItKeepsThem) {
    Channel().Setting(ChannelSetting::System) = "PAL BG";
    Channel().Setting(ChannelSetting::Lnb) = "13V LNB";
    Channel().Setting(ChannelSetting::Bandwidth) = "7.00 MHz BW";
    const SettingOutcome outcome = m_editor.AddChannelType(m_selected, "DVB-C");
    EXPECT_EQ(outcome.change, SettingChange::Rebuilt);
    EXPECT_EQ(m_editor.ListChannelSettings(0, 0), std::vector<std::string>{"DVB-C"});
    EXPECT_TRUE(m_store.Record(0).m_bModified);
    EXPECT_TRUE(Logged("Added Channel configuration type : DVB-C"));
    EXPECT_TRUE(m_messages.Contains("T490DVB-C\n"));

    // Adding an LNB after the type gives the delete something to spare, so the list afterwards
    // shows that the other settings were kept.
    m_editor.AddChannelChoice(m_selected, ChannelSetting::Lnb, "18V LNB");
    // The delete receives the row's text and not a ChannelSetting, so the displayed text is what
    // identifies the setting to empty.
    const SettingOutcome deleted = m_editor.DeleteChannelSetting(m_selected, "DVB-C");
    EXPECT_EQ(deleted.change, SettingChange::Removed);
    EXPECT_EQ(m_editor.ListChannelSettings(0, 0), std::vector<std::string>{"18V LNB"});
    EXPECT_TRUE(Logged("Deleted the Channel configuration:DVB-C"));
    EXPECT_TRUE(m_messages.Contains("T506DVB-C\n"));
}

// The values are stored in a different order from the one expected back, which shows that the
// listing order is fixed by the editor and does not depend on the order of assignment.
TEST_F(ChannelSettings, TheListReadsFromTypeDownToBandwidth) {
    const std::vector<std::pair<ChannelSetting, std::string>> values = {
        {ChannelSetting::Bandwidth, "8.00 MHz BW"},
        {ChannelSetting::Carriers, "8K CARRIERS"},
        {ChannelSetting::CodeRate, "2/3 CODE RATE"},
        {ChannelSetting::Constellation, "QPSK CONSTEL"},
        {ChannelSetting::Guard, "1/8 GUARD"},
        {ChannelSetting::Lnb, "13V LNB"},
        {ChannelSetting::Offset, "0 FR OFFSET"},
        {ChannelSetting::SpectralInversion, "SP.INV.ON"},
        {ChannelSetting::SymbolRate, "27500 SYMB.RATE"},
        {ChannelSetting::System, "NTSC M"},
        {ChannelSetting::Type, "DVB-T/H"}};
    for (const auto& [setting, text] : values) {
        Channel().Setting(setting) = text;
    }
    EXPECT_EQ(m_editor.ListChannelSettings(0, 0),
              (std::vector<std::string>{"DVB-T/H", "NTSC M", "27500 SYMB.RATE", "SP.INV.ON",
                                        "0 FR OFFSET", "13V LNB", "1/8 GUARD", "QPSK CONSTEL",
                                        "2/3 CODE RATE", "8K CARRIERS", "8.00 MHz BW"}));
}

// The limit is 166666: 200000 is cut down to it, while 166665 and 1000 pass unchanged. The
// thirty-digit entry is too large for a 64-bit integer, yet must still end at the limit and not
// wrap round or be rejected.
TEST_F(ChannelSettings, OffsetsAboveTheLimitBecomeTheLimit) {
    const struct {
        const char* edit;
        const char* stored;
    } table[] = {{"200000", "166666"},
                 {"166665", "166665"},
                 {"123456789012345678901234567890", "166666"},
                 {"1000", "1000"}};
    for (const auto& row : table) {
        // Emptying the setting first makes each row a real change. Otherwise the third row, which
        // also ends at 166666, could depend on what an earlier row had left.
        Channel().Setting(ChannelSetting::Offset).clear();
        const SettingOutcome outcome = m_editor.AddChannelOffset(m_selected, row.edit);
        EXPECT_EQ(outcome.change, SettingChange::Rebuilt) << row.edit;
        // An offset is written back to the edit even when it was accepted as typed, unlike a
        // bandwidth or symbol rate, where an accepted value gives no edit text.
        EXPECT_EQ(outcome.editText, row.stored) << row.edit;
        EXPECT_EQ(Channel().Setting(ChannelSetting::Offset),
                  std::string(row.stored) + " FR OFFSET");
        EXPECT_TRUE(m_messages.Contains("T493" + std::string(row.stored) + "\n"));
    }
    // The last row left 1000 stored, so entering it again changes nothing.
    EXPECT_EQ(m_editor.AddChannelOffset(m_selected, "1000").change, SettingChange::Unchanged);
}

// An accepted value is stored with two decimals, so 7.555 becomes \"7.56 MHz BW\". In SAT, 80 is
// still accepted and 80.01 falls back to 8.00; zero and text that is no number fall back as well.
// In TER, typing 8 also rewrites the edit as \"8.00\", while 7.5 leaves it as typed.
TEST_F(ChannelSettings, BandwidthsOutsideTheBandsRangeBecomeEightMegahertz) {
    const struct {
        const char* band;
        const char* edit;
        const char* stored;
        // nullopt means that the edit field keeps what the user typed; a value replaces it.
        std::optional<std::string> edited;
    } table[] = {
        {"TER", "8", "8.00 MHz BW", "8.00"},   {"TER", "7.5", "7.50 MHz BW", std::nullopt},
        {"TER", "0", "8.00 MHz BW", "8.00"},   {"SAT", "80", "80.00 MHz BW", std::nullopt},
        {"SAT", "0", "8.00 MHz BW", "8.00"},   {"SAT", "80.01", "8.00 MHz BW", "8.00"},
        {"TER", "abc", "8.00 MHz BW", "8.00"}, {"SAT", "7.555", "7.56 MHz BW", std::nullopt},
    };
    for (const auto& row : table) {
        SetBand(row.band);
        Channel().Setting(ChannelSetting::Bandwidth).clear();
        const SettingOutcome outcome = m_editor.AddChannelBandwidth(m_selected, row.edit);
        EXPECT_EQ(Channel().Setting(ChannelSetting::Bandwidth), row.stored) << row.edit;
        EXPECT_EQ(outcome.editText, row.edited) << row.edit;
        EXPECT_TRUE(Logged("Added Channel configuration bandwidth : " + std::string(row.stored)));
    }
    // With no band there is no range to apply: nothing is stored, yet the outcome is Rebuilt and
    // the record is marked modified. The flag is reset first so that this call alone can have set
    // it.
    SetBand("");
    Channel().Setting(ChannelSetting::Bandwidth).clear();
    m_store.Record(0).m_bModified = false;
    EXPECT_EQ(m_editor.AddChannelBandwidth(m_selected, "7").change, SettingChange::Rebuilt);
    EXPECT_EQ(Channel().Setting(ChannelSetting::Bandwidth), "");
    EXPECT_TRUE(m_store.Record(0).m_bModified);
}

// The fallback and the accepted path word their output differently. A refused 27500.5 is reported
// with the bare number 27500, while an accepted 6900 is reported with its unit, \"6900
// SYMB.RATE\". The accepted value also leaves the edit alone.
TEST_F(ChannelSettings, ASymbolRateWithAPointFallsBackToTheDefault) {
    const SettingOutcome fallback = m_editor.AddChannelSymbolRate(m_selected, "27500.5");
    EXPECT_EQ(Channel().Setting(ChannelSetting::SymbolRate), "27500 SYMB.RATE");
    EXPECT_EQ(fallback.editText, "27500");
    const std::vector<std::string> log = LogEntries();
    const auto first = std::find(log.begin(), log.end(), "Add config. symb. rate :27500");
    ASSERT_NE(first, log.end());
    // Guards the read of first[1] below, which checks that the two log lines stand next to each
    // other in this order.
    ASSERT_NE(first + 1, log.end());
    EXPECT_EQ(first[1], "Added Channel configuration symb. rate : 27500");
    EXPECT_TRUE(m_messages.Contains("T49627500"));

    const SettingOutcome accepted = m_editor.AddChannelSymbolRate(m_selected, "6900");
    EXPECT_EQ(Channel().Setting(ChannelSetting::SymbolRate), "6900 SYMB.RATE");
    EXPECT_FALSE(accepted.editText);
    EXPECT_TRUE(Logged("Added Channel configuration symb. rate : 6900 SYMB.RATE"));
    EXPECT_TRUE(m_messages.Contains("T4966900 SYMB.RATE"));

    // A whole number can be refused too: 75000 ends at the same default as the entry with a point.
    m_editor.AddChannelSymbolRate(m_selected, "75000");
    EXPECT_EQ(Channel().Setting(ChannelSetting::SymbolRate), "27500 SYMB.RATE");
}

// Covers a plan without a channel, no plan at all, and a valid channel with an empty row to
// delete. Each refusal shows one box, hence three, and the whole channel is compared to prove that
// no field was touched.
TEST_F(ChannelSettings, WithoutASelectionNothingIsStoredAndTheUserIsTold) {
    const PlanSelection none{0, -1};
    EXPECT_EQ(m_editor.AddChannelChoice(none, ChannelSetting::Lnb, "13V LNB").change,
              SettingChange::Refused);
    EXPECT_EQ(m_editor.AddChannelOffset({-1, -1}, "5").change, SettingChange::Refused);
    EXPECT_EQ(m_editor.DeleteChannelSetting(m_selected, "").change, SettingChange::Refused);
    EXPECT_EQ(Channel(), MakeChannel("A(474.00)", "474000", "476.75"));
    EXPECT_FALSE(m_store.Record(0).m_bModified);
    const std::vector<ShownBox> boxes = m_prompts.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "T306");
    EXPECT_EQ(boxes[0].caption, "T99");
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes[2].text, "T307");
    EXPECT_TRUE(Logged("Please add or select a Channel to add the configuration"));
    EXPECT_TRUE(Logged("Please select Channel Plan configuration to delete"));
    EXPECT_TRUE(m_messages.Contains("T307\n"));
}

// Walks one header through add, replace, delete and a new type. The steps build on each other, so
// the listed values depend on the order of the calls.
TEST_F(ChannelSettings, HeaderDefaultsAreAddedReplacedAndDeleted) {
    const SettingOutcome type = m_editor.AddHeaderType(0, "DVB-C");
    EXPECT_EQ(type.change, SettingChange::Rebuilt);
    EXPECT_TRUE(Logged("Added Plan header configuration Syst. : DVB-C"));
    EXPECT_TRUE(m_messages.Contains("T483DVB-C\n"));

    EXPECT_EQ(m_editor.AddHeaderSystem(0, "PAL BG").change, SettingChange::Appended);
    EXPECT_EQ(m_editor.AddHeaderSystem(0, "PAL I").change, SettingChange::Replaced);
    EXPECT_TRUE(Logged("Added Channel Plan header configuration Syst. : PAL I"));
    EXPECT_TRUE(m_messages.Contains("T502PAL I\n"));
    EXPECT_EQ(m_editor.AddHeaderLnb(0, "13V LNB").change, SettingChange::Appended);
    EXPECT_TRUE(Logged("Added Channel Plan header configuration LNB : 13V LNB"));

    const SettingOutcome bandwidth = m_editor.AddHeaderBandwidth(0, "9");
    EXPECT_EQ(bandwidth.editText, "8.00");
    EXPECT_TRUE(Logged("Added Channel Plan header configuration Bandwidth : 8.00"));
    // The header lists bandwidth before LNB, the reverse of the channel list, where bandwidth
    // comes last.
    EXPECT_EQ(m_editor.ListHeaderSettings(0),
              (std::vector<std::string>{"DVB-C", "PAL I", "8.00 MHz BW", "13V LNB"}));
    m_editor.AddHeaderBandwidth(0, "7.25");
    // The log and the message join the number and unit without a space, while the stored row
    // listed below reads \"7.25 MHz BW\".
    EXPECT_TRUE(Logged("Added Channel Plan header configuration Bandwidth : 7.25MHz BW"));
    EXPECT_TRUE(m_messages.Contains("T5057.25MHz BW\n"));

    EXPECT_EQ(m_editor.DeleteHeaderSetting(0, "PAL I").change, SettingChange::Removed);
    EXPECT_EQ(m_editor.ListHeaderSettings(0),
              (std::vector<std::string>{"DVB-C", "7.25 MHz BW", "13V LNB"}));
    EXPECT_TRUE(Logged("Successfully deleted the Plan header configuration"));

    // A new header Type empties the other defaults.
    m_editor.AddHeaderType(0, "DVB-S2");
    EXPECT_EQ(m_editor.ListHeaderSettings(0), std::vector<std::string>{"DVB-S2"});
}

// Refused additions leave the global flag alone, but a header delete raises it before checking the
// plan index, so even a refused delete leaves it true. The check for false must therefore stay
// ahead of the first delete. The record's own flag is not raised.
TEST_F(ChannelSettings, HeaderRefusalsAndTheEarlyModifiedFlag) {
    EXPECT_EQ(m_editor.AddHeaderSystem(-1, "PAL BG").change, SettingChange::Refused);
    EXPECT_EQ(m_editor.AddHeaderLnb(0, "").change, SettingChange::Refused);
    EXPECT_FALSE(g_bPlanModified);
    EXPECT_EQ(m_editor.DeleteHeaderSetting(-1, "DVB-C").change, SettingChange::Refused);
    EXPECT_TRUE(g_bPlanModified);
    EXPECT_EQ(m_editor.DeleteHeaderSetting(0, "").change, SettingChange::Refused);
    EXPECT_FALSE(m_store.Record(0).m_bModified);
    const std::vector<ShownBox> boxes = m_prompts.Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "T373");
    EXPECT_EQ(boxes[0].caption, "T99");
    // Boxes follow the order of the calls, so index 2 is the delete without a plan. It is an
    // information box with its own caption, where the first refusal has the caption T99.
    EXPECT_EQ(boxes[2].text, "T309");
    EXPECT_EQ(boxes[2].caption, "T101");
    EXPECT_EQ(boxes[2].kind, BoxKind::Information);
    EXPECT_EQ(boxes[3].text, "T308");
    EXPECT_TRUE(Logged("Please add or select a Plan to delete the header configuration"));
    EXPECT_TRUE(Logged("Please select a header configuration for deletion"));
}

// Only the band in parentheses may change. The name SATURN itself begins with SAT, so a careless
// search and replace on the label would damage it.
TEST_F(ChannelSettings, ABandChangeKeepsThePlanName) {
    const std::string label = m_editor.ChangeBand(0, "SAT", "(TER)SATURN");
    EXPECT_EQ(label, "(SAT)SATURN");
    EXPECT_EQ(m_store.Record(0).m_strBand, "SAT");
    EXPECT_TRUE(m_store.Record(0).m_bModified);
    EXPECT_TRUE(g_bPlanModified);
}

// A refused value whose default is already stored changes nothing, yet the edit is set back to
// the value in force instead of keeping the refused text.
TEST_F(ChannelSettings, ARefusedValueAlreadyInForceSetsTheEditBack) {
    // The bandwidth row needs a band, because without one no bandwidth would be stored.
    SetBand("TER");
    const struct {
        const char* what;
        // The table calls the three methods through one member pointer type, so they have to keep
        // the same signature.
        SettingOutcome (ChannelPlanEditor::*add)(PlanSelection, std::string_view);
        const char* first;
        const char* refused;
        const char* edited;
    } table[] = {
        {"offset", &ChannelPlanEditor::AddChannelOffset, "166666", "900000", "166666"},
        {"bandwidth", &ChannelPlanEditor::AddChannelBandwidth, "8", "0", "8.00"},
        {"symbol rate", &ChannelPlanEditor::AddChannelSymbolRate, "27500", "27500.5", "27500"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        (m_editor.*row.add)(m_selected, row.first);
        // Clears the flag raised by the first call, and the log length is taken next, so both show
        // the effect of the refused call alone. For bandwidth, \"8\" stores 8.00 MHz BW and \"0\"
        // falls back to that same value: no change and no log line, but the edit becomes \"8.00\".
        m_store.Record(0).m_bModified = false;
        const size_t logged = LogEntries().size();
        const SettingOutcome outcome = (m_editor.*row.add)(m_selected, row.refused);
        EXPECT_EQ(outcome.change, SettingChange::Unchanged);
        EXPECT_EQ(outcome.editText, row.edited);
        EXPECT_FALSE(m_store.Record(0).m_bModified);
        EXPECT_EQ(LogEntries().size(), logged);
    }
    // An accepted value already stored leaves the edit as typed.
    m_editor.AddChannelSymbolRate(m_selected, "6900");
    EXPECT_FALSE(m_editor.AddChannelSymbolRate(m_selected, "6900").editText);
}
