/*
 * Drives the channel settings and plan defaults of the channel-plan page through their own widgets
 * and checks the results in the store, the setting lists, the message window, the log and the
 * message boxes. Picking a type or colour system only changes what the controls show and which of
 * them are enabled; a value reaches the selected channel or plan when its add button is clicked.
 * Tests that store something therefore create a plan first, and a channel where one is needed,
 * then pick a type that enables the controls they use. The tables fill the controls with known
 * values before each pick, so that a preset can be told from an untouched control. The last test
 * measures the layout instead of the behaviour.
 */
#include "ui/advanced/PlanSettingsArea.h"
#include "core/EquipmentInfo.h"
#include "plans/PlanStore.h"
#include "ui/PlanPageFixture.h"
#include "ui/widgets/ImageButton.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

namespace {

// The channel settings with an add button, in the order the states below are written.
const char* const kChannelStems[] = {
    "Type",     "System",        "Offset",   "Bandwidth", "Lnb", "SymbolRate", "SpectralInversion",
    "CodeRate", "Constellation", "Carriers", "Guard"};

} // namespace

// Reaches each control by its object name, so the names used here must match those the page gives
// its widgets. Settings follow a pattern: "Setting" or "Header" plus a stem names the control,
// "Add" plus the stem (or "AddHeader" plus the stem) its button.
class PlanSettingsAreaTest : public PlanPageFixture {
protected:
    // The base must run first, because it prepares the desktop and clears the unsaved mark.
    // Opening the page then sets m_page, which the helpers below use without checking it.
    void SetUp() override {
        PlanPageFixture::SetUp();
        OpenPlanPage();
    }

    // Records a failure that names the missing widget, then still returns null, since an ASSERT
    // cannot be used in a function that returns a value. Callers use the result at once, so the
    // name and the widget class must both fit.
    template <class Widget> Widget* Find(const QString& name) const {
        auto* widget = m_page->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // QPushButton::click does nothing on a disabled button, so a test has to pick a type that
    // enables the add button before clicking it.
    void Click(const QString& button) { Find<QPushButton>(button)->click(); }
    // As the user picks an entry of a drop-down list.
    void Choose(const QString& list, const QString& word) {
        auto* combo = Find<QComboBox>(list);
        const int index = combo->findText(word);
        // A missing entry ends only this helper; the calling test carries on with the old choice.
        ASSERT_GE(index, 0) << word.toStdString();
        // setCurrentIndex does not emit activated, which Qt keeps for a pick by the user, so the
        // signal is sent by hand. It also goes out when the entry was already current, as when a
        // user picks the same entry again.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Sends one key event per character, so the edit can accept or refuse each of them.
    // QLineEdit::setText would bypass an input validator, which is why tests use it directly only
    // to plant a text.
    void Type(const QString& edit, const QString& text) {
        auto* line = Find<QLineEdit>(edit);
        line->clear();
        QTest::keyClicks(line, text);
    }
    // Tries the name as a drop-down list first and then as a line edit. The second lookup is not
    // checked for null, so the name must belong to one of the two.
    QString Shown(const QString& name) const {
        if (auto* combo = m_page->findChild<QComboBox*>(name))
            return combo->currentText();
        return m_page->findChild<QLineEdit*>(name)->text();
    }
    // Returns the whole text of the message window, so a test can compare it before and after a
    // click to see exactly what was added.
    std::string Messages() const { return m_page->MessageWindow()->toPlainText().toStdString(); }
    // A new terrestrial plan with one channel, both selected.
    void PlanWithChannel() {
        Click("NewPlan");
        Click("NewChannel");
    }
    // Reads from the first plan in the store, whichever plan is selected. A channel row that does
    // not exist makes at() throw, which fails the test.
    std::string Stored(ChannelSetting setting, int channel = 0) const {
        return m_page->Store()
            .Record(0)
            .m_channels.at(static_cast<size_t>(channel))
            .Setting(setting);
    }
    // Refers to the live record, so each call after a click sees the new state and not a copy
    // taken earlier.
    const PlanRecord& Plan() const { return m_page->Store().Record(0); }
    // The settings whose control and add button are on ("!" marks a control and button that
    // disagree), then what the Type and Syst. lists show.
    std::string ChannelState() const {
        // A control that is on while its button is off, or the reverse, gives for example "Lnb! "
        // in place of "Lnb ", so the comparison with a table's state fails and shows which pair is
        // out of step. Stems are written in the order of kChannelStems, and expected strings must
        // keep that order.
        std::string on;
        for (const char* stem : kChannelStems) {
            const bool control =
                m_page->findChild<QWidget*>(QString("Setting") + stem)->isEnabled();
            const bool button = m_page->findChild<QWidget*>(QString("Add") + stem)->isEnabled();
            if (control || button)
                on += std::string(stem) + (control == button ? " " : "! ");
        }
        return Shown("SettingType").toStdString() + " | " + on + "| " +
               Shown("SettingSystem").toStdString();
    }
    // What the three typed edits show.
    std::string Edits() const {
        // Reads the edits whether they are enabled or not, because a type can preset an edit that
        // it leaves disabled. On a terrestrial plan 8-VSB writes 27500 as the symbol rate although
        // that control stays off.
        return "off " + Shown("SettingOffset").toStdString() + " bw " +
               Shown("SettingBandwidth").toStdString() + " sr " +
               Shown("SettingSymbolRate").toStdString();
    }
};

// A type that the band does not offer falls back to ANALOG: DVB-S on a terrestrial plan ends in
// the same state as ANALOG itself, and so does DVB-C on a satellite plan. The analogue state also
// depends on the band. Terrestrial turns the bandwidth off but presets 8.00, while satellite turns
// it on and leaves its text alone.
TEST_F(PlanSettingsAreaTest, EachStandardEnablesItsControlsAndPresetsItsEditsOnEachBand) {
    const struct {
        const char* band;
        const char* chosen;
        const char* state;
        const char* edits; // "1", "2", "3" where the standard writes nothing
    } table[] = {
        {"TER", "8-VSB", "8-VSB | Type System Offset Lnb SpectralInversion | NTSC M",
         "off 166666 bw 2 sr 27500"},
        {"TER", "ANALOG", "ANALOG | Type System Lnb | NTSC M", "off 1 bw 8.00 sr 3"},
        {"TER", "DSS", "ANALOG | Type System Lnb | NTSC M", "off 1 bw 8.00 sr 3"},
        {"TER", "DVB-C",
         "DVB-C | Type System Bandwidth Lnb SymbolRate SpectralInversion Constellation | NTSC M",
         "off 1 bw 8.00 sr 27500"},
        {"TER", "DVB-S", "ANALOG | Type System Lnb | NTSC M", "off 1 bw 8.00 sr 3"},
        {"TER", "DVB-S2",
         "DVB-S2 | Type System Bandwidth Lnb SymbolRate SpectralInversion CodeRate Constellation "
         "| NTSC M",
         "off 1 bw 8.00 sr 27500"},
        {"TER", "DVB-T/H",
         "DVB-T/H | Type System Offset Bandwidth Lnb SpectralInversion Carriers Guard | NTSC M",
         "off 166666 bw 8.00 sr 3"},
        {"TER", "ITU J.83B",
         "ITU J.83B | Type System Lnb SymbolRate SpectralInversion Constellation | NTSC M",
         "off 1 bw 2 sr 27500"},
        {"TER", "DVB-T2", "DVB-T2 | Type System Bandwidth Lnb SpectralInversion CodeRate | NTSC M",
         "off 1 bw 8.00 sr 27500"},
        {"TER", "ISDB-T",
         "ISDB-T | Type System Bandwidth Lnb SpectralInversion CodeRate Carriers Guard | NTSC M",
         "off 1 bw 8.00 sr 27500"},
        {"SAT", "8-VSB", "ANALOG | Type System Bandwidth Lnb | SAT.ANALOG", "off 1 bw 2 sr 3"},
        {"SAT", "ANALOG", "ANALOG | Type System Bandwidth Lnb | SAT.ANALOG", "off 1 bw 2 sr 3"},
        {"SAT", "DSS", "DSS | Type System Lnb SymbolRate SpectralInversion Constellation | NTSC M",
         "off 1 bw 2 sr 27500"},
        {"SAT", "DVB-C", "ANALOG | Type System Bandwidth Lnb | SAT.ANALOG", "off 1 bw 2 sr 3"},
        {"SAT", "DVB-S",
         "DVB-S | Type System Bandwidth Lnb SymbolRate SpectralInversion CodeRate | NTSC M",
         "off 1 bw 8.00 sr 27500"},
        {"SAT", "DVB-S2",
         "DVB-S2 | Type System Bandwidth Lnb SymbolRate SpectralInversion CodeRate Constellation "
         "| NTSC M",
         "off 1 bw 8.00 sr 27500"},
        {"SAT", "DVB-T/H", "ANALOG | Type System Bandwidth Lnb | SAT.ANALOG", "off 1 bw 2 sr 3"},
        {"SAT", "ITU J.83B", "ANALOG | Type System Bandwidth Lnb | SAT.ANALOG", "off 1 bw 2 sr 3"},
        {"SAT", "DVB-T2", "ANALOG | Type System Bandwidth Lnb | SAT.ANALOG", "off 1 bw 2 sr 3"},
        {"SAT", "ISDB-T", "ANALOG | Type System Bandwidth Lnb | SAT.ANALOG", "off 1 bw 2 sr 3"},
    };
    // One plan serves all rows; each row sets its band anew, so no row depends on the type left by
    // the one before.
    Click("NewPlan");
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.band) + " " + row.chosen);
        // The band goes first because changing it resets the type. The colour system comes next,
        // so that the NTSC M or SAT.ANALOG expected afterwards can only come from the type pick.
        Choose("Band", row.band);
        Choose("SettingSystem", "PAL I");
        // These texts go in after the colour system, since picking a system can itself preset the
        // bandwidth. With 1, 2 and 3 planted, "off 166666 bw 2 sr 27500" shows that 8-VSB wrote
        // the offset and the symbol rate but not the bandwidth.
        for (const auto& [edit, text] : {std::pair{"SettingOffset", "1"},
                                         {"SettingBandwidth", "2"},
                                         {"SettingSymbolRate", "3"}})
            Find<QLineEdit>(edit)->setText(text);
        Choose("SettingType", row.chosen);
        EXPECT_EQ(ChannelState(), row.state);
        EXPECT_EQ(Edits(), row.edits);
    }
    // The fallback to ANALOG happens silently: no row may raise a message box.
    EXPECT_TRUE(BoxTexts().empty());
}

// The plan defaults have fewer controls than a channel, and a type switches only the bandwidth on
// or off. It is off for an analogue terrestrial plan and on in the other rows. DSS on a satellite
// plan enables it without a preset, so the planted 5 stays.
TEST_F(PlanSettingsAreaTest, PlanDefaultsFollowTheirTypeAndTheBand) {
    const struct {
        const char* band;
        const char* chosen;
        const char* type;
        bool bandwidthOn;
        const char* system;
        const char* bandwidth; // "5" where the edit keeps its text
    } table[] = {
        {"TER", "ANALOG", "ANALOG", false, "NTSC M", "5"},
        {"TER", "DVB-S", "ANALOG", false, "NTSC M", "5"},
        {"TER", "DVB-T2", "DVB-T2", true, "NTSC M", "8.00"},
        {"SAT", "ANALOG", "ANALOG", true, "SAT.ANALOG", "5"},
        {"SAT", "DSS", "DSS", true, "NTSC M", "5"},
        {"SAT", "DVB-S", "DVB-S", true, "NTSC M", "8.00"},
        {"SAT", "ISDB-T", "ANALOG", true, "SAT.ANALOG", "5"},
    };
    Click("NewPlan");
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.band) + " " + row.chosen);
        Choose("Band", row.band);
        Choose("HeaderSystem", "PAL I");
        Find<QLineEdit>("HeaderBandwidth")->setText("5");
        Choose("HeaderType", row.chosen);
        EXPECT_EQ(Shown("HeaderType"), row.type);
        EXPECT_EQ(Shown("HeaderSystem"), row.system);
        EXPECT_EQ(Shown("HeaderBandwidth"), row.bandwidth);
        EXPECT_EQ(Find<QLineEdit>("HeaderBandwidth")->isEnabled(), row.bandwidthOn);
        EXPECT_EQ(Find<QPushButton>("AddHeaderBandwidth")->isEnabled(), row.bandwidthOn);
        for (const char* on : {"HeaderType", "HeaderSystem", "HeaderLnb", "AddHeaderType",
                               "AddHeaderSystem", "AddHeaderLnb"})
            EXPECT_TRUE(Find<QWidget>(on)->isEnabled()) << on;
    }
}

// On a terrestrial plan SAT.ANALOG turns into NTSC M and the type stays. On a satellite plan an
// analogue type forces the system back to SAT.ANALOG, a digital type accepts PAL BG, and picking
// SAT.ANALOG under DVB-S pulls the type back to ANALOG.
TEST_F(PlanSettingsAreaTest, ColourSystemChoicesFollowTheBand) {
    const struct {
        const char* band;
        const char* type;
        const char* system;
        const char* typeAfter;
        const char* systemAfter;
    } table[] = {
        {"TER", "DVB-C", "SAT.ANALOG", "DVB-C", "NTSC M"},
        {"TER", "ANALOG", "PAL DK", "ANALOG", "PAL DK"},
        {"SAT", "ANALOG", "PAL BG", "ANALOG", "SAT.ANALOG"},
        {"SAT", "DVB-S", "PAL BG", "DVB-S", "PAL BG"},
        {"SAT", "DVB-S", "SAT.ANALOG", "ANALOG", "SAT.ANALOG"},
    };
    Click("NewPlan");
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.band) + " " + row.type + " " + row.system);
        Choose("Band", row.band);
        // The channel settings and the plan defaults must follow the same rules, so each row runs
        // once on either set.
        for (const char* prefix : {"Setting", "Header"}) {
            // The type has to come before the system, because picking a type rewrites the system
            // and would undo the choice under test.
            Choose(QString(prefix) + "Type", row.type);
            // The 5 goes in after the type's own preset, so an 8.00 seen later must come from the
            // system pick. The prefix is compared as a std::string so that its characters decide,
            // not its address.
            Find<QLineEdit>(
                QString(prefix == std::string("Setting") ? "SettingBandwidth" : "HeaderBandwidth"))
                ->setText("5");
            Choose(QString(prefix) + "System", row.system);
            EXPECT_EQ(Shown(QString(prefix) + "Type"), row.typeAfter) << prefix;
            EXPECT_EQ(Shown(QString(prefix) + "System"), row.systemAfter) << prefix;
        }
    }
    // SAT.ANALOG on a satellite plan is the analogue state with its bandwidth preset.
    EXPECT_EQ(ChannelState(), "ANALOG | Type System Bandwidth Lnb | SAT.ANALOG");
    // Both edits held 5 just before the last row picked SAT.ANALOG.
    EXPECT_EQ(Shown("SettingBandwidth"), "8.00");
    EXPECT_EQ(Shown("HeaderBandwidth"), "8.00");
    EXPECT_TRUE(Find<QLineEdit>("HeaderBandwidth")->isEnabled());
}

// A value out of range is not refused with a box. The default is stored in its place and written
// back into the edit, so the user sees what the channel now holds.
TEST_F(PlanSettingsAreaTest, TypedSettingsStoreTheirTextsAndTheEditsShowWhatWasStored) {
    PlanWithChannel();
    // This type enables both the offset and the bandwidth on a terrestrial plan; without it the
    // clicks on their add buttons would do nothing.
    Choose("SettingType", "DVB-T/H");
    Click("AddType");
    // 200000 is beyond the accepted offset, so 166666 is stored, shown and logged in its place.
    Type("SettingOffset", "200000");
    Click("AddOffset");
    EXPECT_EQ(Stored(ChannelSetting::Offset), "166666 FR OFFSET");
    EXPECT_EQ(Shown("SettingOffset"), "166666");
    EXPECT_EQ(CountInLog("Added Channel configuration offset : 166666"), 1);

    // The store holds two decimals, while the edit may keep the typed form: 7.5 is stored as "7.50
    // MHz BW" and stays 7.5 in the edit. The 0 is out of range, so both the store and the edit end
    // at 8.00.
    const struct {
        const char* typed;
        const char* stored;
        const char* edit;
    } bandwidths[] = {{"7.5", "7.50 MHz BW", "7.5"},
                      {"8", "8.00 MHz BW", "8.00"},
                      {"0", "8.00 MHz BW", "8.00"},
                      {".25", "0.25 MHz BW", ".25"}};
    for (const auto& row : bandwidths) {
        SCOPED_TRACE(row.typed);
        Type("SettingBandwidth", row.typed);
        Click("AddBandwidth");
        EXPECT_EQ(Stored(ChannelSetting::Bandwidth), row.stored);
        EXPECT_EQ(Shown("SettingBandwidth"), row.edit);
    }
    // Four bandwidths were added one after another, yet one row remains, because each new value
    // replaces the row of the last.
    EXPECT_EQ(Rows(m_page->ConfigList()),
              (std::vector<std::string>{"DVB-T/H", "166666 FR OFFSET", "0.25 MHz BW"}));
    EXPECT_EQ(m_page->ConfigList()->currentRow(), 2);
    EXPECT_TRUE(Plan().m_bModified);
    EXPECT_TRUE(g_bPlanModified);
    const std::string messages = Messages();
    // Messages are looked up in the language table because users see them translated, whereas the
    // log lines are compared as fixed text.
    EXPECT_NE(messages.find(LanguageText(TextId::ChannelOffsetSet) + "166666\n"),
              std::string::npos);
    EXPECT_NE(messages.find(LanguageText(TextId::ChannelBandwidthSet) + "7.50 MHz BW\n"),
              std::string::npos);

    // A satellite plan takes up to 80 MHz.
    Choose("Band", "SAT");
    // The band change reset the type, so one that satellite offers is picked here. DVB-S enables
    // the bandwidth as well as the symbol rate needed further down.
    Choose("SettingType", "DVB-S");
    Type("SettingBandwidth", "80");
    Click("AddBandwidth");
    EXPECT_EQ(Stored(ChannelSetting::Bandwidth), "80.00 MHz BW");
    // Just above the limit of 80, so the default of 8.00 replaces the stored 80.00.
    Type("SettingBandwidth", "80.5");
    Click("AddBandwidth");
    EXPECT_EQ(Stored(ChannelSetting::Bandwidth), "8.00 MHz BW");

    Type("SettingSymbolRate", "30000");
    Click("AddSymbolRate");
    EXPECT_EQ(Stored(ChannelSetting::SymbolRate), "30000 SYMB.RATE");
    EXPECT_EQ(CountInLog("Added Channel configuration symb. rate : 30000 SYMB.RATE"), 1);
    // The point cannot be typed: 27500.5 arrives as 275005, past the limit, so the default is
    // stored and the log holds both lines.
    Type("SettingSymbolRate", "27500.5");
    EXPECT_EQ(Shown("SettingSymbolRate"), "275005");
    Click("AddSymbolRate");
    EXPECT_EQ(Stored(ChannelSetting::SymbolRate), "27500 SYMB.RATE");
    EXPECT_EQ(Shown("SettingSymbolRate"), "27500");
    EXPECT_EQ(CountInLog("Add config. symb. rate :27500"), 1);
    EXPECT_EQ(CountInLog("Added Channel configuration symb. rate : 27500"), 1);
    EXPECT_NE(Messages().find(LanguageText(TextId::ChannelSymbolRateSet) + "27500"),
              std::string::npos);
    EXPECT_TRUE(BoxTexts().empty());
}

// Adding the value that is already stored must not mark the plan as changed, write a message or
// log a second line; otherwise the user would be asked to save a plan that has not changed.
TEST_F(PlanSettingsAreaTest, AnUnchangedTypedValueChangesNothing) {
    PlanWithChannel();
    Choose("SettingType", "DVB-T/H");
    Type("SettingOffset", "1000");
    Click("AddOffset");
    // The first add set both marks, so they are cleared by hand; if either is set afterwards, the
    // second add did it.
    m_page->Store().Record(0).m_bModified = false;
    g_bPlanModified = false;
    const std::string before = Messages();
    Click("AddOffset");
    EXPECT_FALSE(Plan().m_bModified);
    EXPECT_FALSE(g_bPlanModified);
    EXPECT_EQ(Messages(), before);
    EXPECT_EQ(CountInLog("Added Channel configuration offset : 1000"), 1);
}

TEST_F(PlanSettingsAreaTest, ChoiceSettingsAppendThenReplaceTheirRowInPlace) {
    PlanWithChannel();
    Choose("SettingType", "DVB-C");
    Click("AddType");
    Choose("SettingSystem", "PAL BG");
    Click("AddSystem");
    Choose("SettingLnb", "13V LNB");
    Click("AddLnb");
    EXPECT_EQ(Rows(m_page->ConfigList()), (std::vector<std::string>{"DVB-C", "PAL BG", "13V LNB"}));
    Choose("SettingSystem", "PAL I");
    Click("AddSystem");
    EXPECT_EQ(Rows(m_page->ConfigList()), (std::vector<std::string>{"DVB-C", "PAL I", "13V LNB"}));
    EXPECT_EQ(Stored(ChannelSetting::System), "PAL I");
    // The LNB row, added last, stays current although the row above it was the one replaced.
    EXPECT_EQ(m_page->ConfigList()->currentRow(), 2);
    EXPECT_EQ(CountInLog("Added Channel configuration Syst. : PAL I"), 1);
    EXPECT_NE(Messages().find(LanguageText(TextId::ChannelSystemSet) + "PAL I\n"),
              std::string::npos);

    // The constellation's first and replaced values log differently.
    Choose("SettingConstellation", "64 QAM CONSTEL");
    Click("AddConstellation");
    Choose("SettingConstellation", "QPSK CONSTEL");
    Click("AddConstellation");
    EXPECT_EQ(CountInLog("Added Channel configuration constelllation : 64 QAM CONSTEL"), 1);
    EXPECT_EQ(CountInLog("Added Channel configuration CONSTEL : QPSK CONSTEL"), 1);

    // Each choice list stores into its own setting.
    const struct {
        const char* stem;
        ChannelSetting setting;
        const char* word;
    } choices[] = {{"SpectralInversion", ChannelSetting::SpectralInversion, "SP.INV.ON"},
                   {"CodeRate", ChannelSetting::CodeRate, "3/4 CODE RATE"},
                   {"Carriers", ChannelSetting::Carriers, "2K CARRIERS"},
                   {"Guard", ChannelSetting::Guard, "1/16 GUARD"}};
    // Of the terrestrial types this one enables all four settings at once; DVB-T/H, for example,
    // leaves the code rate off. The type is only picked and not added, since adding it would empty
    // the other settings.
    Choose("SettingType", "ISDB-T");
    for (const auto& choice : choices) {
        Choose(QString("Setting") + choice.stem, choice.word);
        Click(QString("Add") + choice.stem);
        EXPECT_EQ(Stored(choice.setting), choice.word) << choice.stem;
    }
}

// The list can show another channel than the selected one (a row reached without a click): a
// replaced setting whose row is not shown lists the selected channel's settings again.
TEST_F(PlanSettingsAreaTest, AReplacedSettingWhoseRowIsNotShownListsTheChannelAgain) {
    PlanWithChannel();
    Click("NewChannel");
    // The row of the new channel is read and not assumed. With two channels the other row is 1
    // minus this one.
    const int second = m_page->ChannelList()->currentRow();
    Choose("SettingSystem", "PAL BG");
    Click("AddSystem");
    const int first = 1 - second;
    // Selecting the row in code does not count as a click, so clicked is sent by hand to make the
    // page list this channel's settings, which are empty.
    m_page->ChannelList()->setCurrentRow(first);
    emit m_page->ChannelList()->clicked(m_page->ChannelList()->model()->index(first, 0));
    ASSERT_TRUE(Rows(m_page->ConfigList()).empty());

    // No clicked signal this time: the second channel is selected while the list still shows the
    // empty settings of the first. PAL BG therefore has no row to replace, and the page has to
    // list the channel afresh.
    m_page->ChannelList()->setCurrentRow(second);
    Choose("SettingSystem", "PAL I");
    Click("AddSystem");
    EXPECT_EQ(Stored(ChannelSetting::System, second), "PAL I");
    EXPECT_EQ(Rows(m_page->ConfigList()), std::vector<std::string>{"PAL I"});
}

// Adding a type clears the channel's other settings, while deleting the type removes nothing but
// the type. The two must not share the clearing step.
TEST_F(PlanSettingsAreaTest, ANewTypeEmptiesTheOtherSettingsAndDeletingItKeepsThem) {
    PlanWithChannel();
    Choose("SettingType", "DVB-S2");
    Click("AddType");
    Choose("SettingSystem", "PAL BG");
    Click("AddSystem");
    Choose("SettingLnb", "18V LNB");
    Click("AddLnb");
    Type("SettingBandwidth", "6");
    Click("AddBandwidth");
    // The adds above set both marks; clearing them shows that adding the new type marks the plan
    // by itself.
    m_page->Store().Record(0).m_bModified = false;
    g_bPlanModified = false;

    Choose("SettingType", "DVB-C");
    Click("AddType");
    EXPECT_EQ(Rows(m_page->ConfigList()), std::vector<std::string>{"DVB-C"});
    for (ChannelSetting emptied :
         {ChannelSetting::System, ChannelSetting::Lnb, ChannelSetting::Bandwidth})
        EXPECT_EQ(Stored(emptied), "");
    EXPECT_TRUE(Plan().m_bModified);
    EXPECT_TRUE(g_bPlanModified);
    EXPECT_EQ(CountInLog("Added Channel configuration type : DVB-C"), 1);

    Choose("SettingLnb", "5V LNB");
    Click("AddLnb");
    // Row 0 holds DVB-C, since the LNB was added after it.
    m_page->ConfigList()->setCurrentRow(0);
    Click("DeleteChannelSetting");
    EXPECT_EQ(Stored(ChannelSetting::Type), "");
    EXPECT_EQ(Stored(ChannelSetting::Lnb), "5V LNB");
    EXPECT_EQ(Rows(m_page->ConfigList()), std::vector<std::string>{"5V LNB"});
    EXPECT_EQ(CountInLog("Deleted the Channel configuration:DVB-C"), 1);
    EXPECT_NE(Messages().find(LanguageText(TextId::ChannelSettingDeleted) + "DVB-C\n"),
              std::string::npos);
}

TEST_F(PlanSettingsAreaTest, SettingsWithoutASelectionAreRefusedWithTheirBoxes) {
    // The cases run in order on one page and build on each other: the first needs a page without
    // plans, the second adds a plan without a channel, and the third a plan with one. The next two
    // take the selection away, and the last adds a plan whose defaults have no selected row. A new
    // case must fit the state left by those before it.
    const struct {
        const char* what;
        std::function<void()> setUp;
        const char* button;
        TextId box;
        const char* log;
    } cases[] = {
        {"add without a plan", [] {}, "AddLnb", TextId::SelectChannelFirst,
         "Please add or select a Channel to add the configuration"},
        {"add without a channel", [this] { Click("NewPlan"); }, "AddSystem",
         TextId::SelectChannelFirst, "Please add or select a Channel to add the configuration"},
        {"delete without a row", [this] { PlanWithChannel(); }, "DeleteChannelSetting",
         TextId::SelectChannelSettingToDelete,
         "Please select Channel Plan configuration to delete"},
        {"default without a plan", [this] { m_page->PlanList()->setCurrentRow(-1); },
         "AddHeaderSystem", TextId::SelectPlanForHeaderSetting,
         "Please add or select a Channel Plan to add the header configuration"},
        {"delete default without a plan", [this] { m_page->PlanList()->setCurrentRow(-1); },
         "DeleteHeaderSetting", TextId::SelectPlanToDeleteHeaderSetting,
         "Please add or select a Plan to delete the header configuration"},
        {"delete default without a row", [this] { Click("NewPlan"); }, "DeleteHeaderSetting",
         TextId::SelectHeaderSettingToDelete, "Please select a header configuration for deletion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs before the counts are taken, because creating plans and channels can write messages
        // of its own.
        c.setUp();
        // Counts are taken as differences because boxes and log lines add up over the cases. The
        // first two share one log text, so a fixed count of 1 would fail in the second.
        const size_t boxes = BoxTexts().size();
        const int logged = CountInLog(c.log);
        const std::string messages = Messages();
        Click(c.button);
        // An ASSERT, because back() on the next line needs at least one box.
        ASSERT_EQ(BoxTexts().size(), boxes + 1);
        EXPECT_EQ(BoxTexts().back(), LanguageText(c.box));
        EXPECT_EQ(CountInLog(c.log), logged + 1);
        EXPECT_EQ(Messages(), messages + LanguageText(c.box) + "\n");
    }
    // None of the refused clicks may have stored anything, so each channel must still equal a
    // freshly made one.
    for (int plan = 0; plan < m_page->Store().PlanCount(); ++plan)
        for (const PlanChannel& channel : m_page->Store().Record(plan).m_channels)
            EXPECT_EQ(channel.settings, PlanChannel{}.settings);
}

// Plan defaults follow the rules of the channel settings: a new value replaces the old one, an
// out-of-range bandwidth becomes 8.00, and a new type empties the rest.
TEST_F(PlanSettingsAreaTest, PlanDefaultsAreAddedReplacedAndDeleted) {
    Click("NewPlan");
    // DVB-T2 turns the default bandwidth on for a terrestrial plan; under ANALOG its add button
    // would be disabled.
    Choose("HeaderType", "DVB-T2");
    Click("AddHeaderType");
    Choose("HeaderSystem", "PAL BG");
    Click("AddHeaderSystem");
    Choose("HeaderLnb", "13V LNB");
    Click("AddHeaderLnb");
    Choose("HeaderSystem", "SECAM L");
    Click("AddHeaderSystem");
    EXPECT_EQ(Rows(m_page->HeaderList()),
              (std::vector<std::string>{"DVB-T2", "SECAM L", "13V LNB"}));
    // The first value and its replacement are logged with different wording, so both texts are
    // checked.
    EXPECT_EQ(CountInLog("Added Plan header configuration Syst. : PAL BG"), 1);
    EXPECT_EQ(CountInLog("Added Channel Plan header configuration Syst. : SECAM L"), 1);
    EXPECT_EQ(CountInLog("Added Channel Plan header configuration LNB : 13V LNB"), 1);

    // The bandwidth goes between the system and the LNB; 9 is past a terrestrial plan's range.
    Type("HeaderBandwidth", "9");
    Click("AddHeaderBandwidth");
    EXPECT_EQ(Plan().m_strHeaderBandwidth, "8.00 MHz BW");
    EXPECT_EQ(Shown("HeaderBandwidth"), "8.00");
    // Rows follow a fixed order of type, system, bandwidth and LNB, not the order of adding: the
    // LNB was added before the bandwidth and still comes after it.
    EXPECT_EQ(Rows(m_page->HeaderList()),
              (std::vector<std::string>{"DVB-T2", "SECAM L", "8.00 MHz BW", "13V LNB"}));
    EXPECT_EQ(CountInLog("Added Channel Plan header configuration Bandwidth : 8.00"), 1);
    Type("HeaderBandwidth", "6.5");
    Click("AddHeaderBandwidth");
    EXPECT_EQ(Plan().m_strHeaderBandwidth, "6.50 MHz BW");
    // The message joins the number and the unit without a space, unlike the stored "6.50 MHz BW".
    EXPECT_NE(Messages().find(LanguageText(TextId::HeaderBandwidthSet) + "6.50MHz BW\n"),
              std::string::npos);

    // Row 1 is SECAM L; deleting it must leave the type, the bandwidth and the LNB in place.
    m_page->HeaderList()->setCurrentRow(1);
    Click("DeleteHeaderSetting");
    EXPECT_EQ(Plan().m_strHeaderSystem, "");
    EXPECT_EQ(Rows(m_page->HeaderList()),
              (std::vector<std::string>{"DVB-T2", "6.50 MHz BW", "13V LNB"}));
    EXPECT_EQ(CountInLog("Successfully deleted the Plan header configuration"), 1);

    // A new Type empties the other defaults.
    Choose("HeaderType", "DVB-T/H");
    Click("AddHeaderType");
    EXPECT_EQ(Rows(m_page->HeaderList()), std::vector<std::string>{"DVB-T/H"});
    EXPECT_EQ(Plan().m_strHeaderLnb, "");
    EXPECT_EQ(Plan().m_strHeaderBandwidth, "");
}

TEST_F(PlanSettingsAreaTest, ShowingAChannelSelectsItsStoredType) {
    PlanWithChannel();
    Click("NewChannel");
    Choose("SettingType", "DVB-T2");
    Click("AddType");
    // Finds which of the two channels received the type, so the test does not depend on where a
    // new channel is placed in the list.
    const int typed = Stored(ChannelSetting::Type, 0) == "DVB-T2" ? 0 : 1;
    const auto show = [this](int row) {
        m_page->ChannelList()->setCurrentRow(row);
        emit m_page->ChannelList()->clicked(m_page->ChannelList()->model()->index(row, 0));
    };
    // A channel without a stored type shows ANALOG, and not the DVB-T2 left over from the other
    // channel.
    show(1 - typed);
    EXPECT_EQ(Shown("SettingType"), "ANALOG");

    show(typed);
    auto* type = Find<QComboBox>("SettingType");
    // Counting from 0 in the order of the terrestrial rows of the first table, 8-VSB is 0, DVB-T/H
    // is 6 and DVB-T2 is 8.
    EXPECT_EQ(type->currentIndex(), 8);
    // Showing the channel must also switch the controls to its type, with the same result as
    // picking DVB-T2 by hand.
    EXPECT_EQ(ChannelState(),
              "DVB-T2 | Type System Bandwidth Lnb SpectralInversion CodeRate | NTSC M");
}

TEST_F(PlanSettingsAreaTest, ABandChangeRewritesOnlyThePrefixAndResetsBothTypes) {
    Click("NewPlan");
    auto* name = Find<QLineEdit>("PlanName");
    name->clear();
    // The name itself contains the band's letters twice. Replacing each "TER" in the row would
    // give "(SAT)SATSAT", so only a change limited to the prefix passes.
    QTest::keyClicks(name, "TERTER");
    QTest::keyClick(name, Qt::Key_Return);
    m_page->PlanList()->setCurrentRow(0);
    ASSERT_EQ(m_page->PlanList()->item(0)->text(), "(TER)TERTER");
    // Both types are moved away from ANALOG first, so that finding ANALOG after the band change
    // proves a reset.
    Choose("SettingType", "DVB-T/H");
    Choose("HeaderType", "DVB-T/H");
    m_page->Store().Record(0).m_bModified = false;
    g_bPlanModified = false;

    Choose("Band", "SAT");
    EXPECT_EQ(m_page->PlanList()->item(0)->text(), "(SAT)TERTER");
    EXPECT_EQ(Plan().m_strBand, "SAT");
    EXPECT_TRUE(Plan().m_bModified);
    EXPECT_TRUE(g_bPlanModified);
    EXPECT_EQ(ChannelState(), "ANALOG | Type System Bandwidth Lnb | SAT.ANALOG");
    EXPECT_EQ(Shown("HeaderType"), "ANALOG");
    EXPECT_EQ(Shown("HeaderSystem"), "SAT.ANALOG");
    EXPECT_TRUE(Find<QLineEdit>("HeaderBandwidth")->isEnabled());
    // isVisibleTo asks whether the edit would show if the page did, so the result does not depend
    // on the page being on screen. Channel spacing is offered for terrestrial plans only.
    EXPECT_FALSE(Find<QLineEdit>("Spacing")->isVisibleTo(m_page));

    Choose("Band", "TER");
    EXPECT_EQ(m_page->PlanList()->item(0)->text(), "(TER)TERTER");
    EXPECT_TRUE(Find<QLineEdit>("Spacing")->isVisibleTo(m_page));
    EXPECT_TRUE(Find<QRadioButton>("Video")->isChecked());
    EXPECT_FALSE(Find<QLineEdit>("HeaderBandwidth")->isEnabled());
}

TEST_F(PlanSettingsAreaTest, EditsRefuseWhatTheirRuleDoesNotAllow) {
    // Digits only: anything else never arrives.
    Choose("SettingType", "8-VSB");
    Type("SettingOffset", "12a3.4-");
    EXPECT_EQ(Shown("SettingOffset"), "1234");
    Choose("SettingType", "DVB-C");
    Type("SettingSymbolRate", "2 7");
    EXPECT_EQ(Shown("SettingSymbolRate"), "27");
    // The bandwidth edits: one box per offending character, then the edit is emptied.
    for (const char* edit : {"SettingBandwidth", "HeaderBandwidth"}) {
        SCOPED_TRACE(edit);
        // A disabled edit receives no keys, and the default bandwidth is off under an analogue
        // terrestrial type, so both edits are enabled by hand.
        Find<QLineEdit>(edit)->setEnabled(true);
        const size_t boxes = BoxTexts().size();
        Type(edit, "7.5");
        EXPECT_EQ(BoxTexts().size(), boxes);
        EXPECT_EQ(Shown(edit), "7.5");
        // setText plants characters that typing would not let through one by one. The End key then
        // changes nothing itself but makes the edit check its text: x, the comma and the
        // exclamation mark raise three boxes, and the valid 5 is cleared along with them.
        Find<QLineEdit>(edit)->setText("x,5!");
        QTest::keyClick(Find<QLineEdit>(edit), Qt::Key_End);
        EXPECT_EQ(BoxTexts().size(), boxes + 3);
        EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::OnlyDigitsAndPoint));
        EXPECT_EQ(Shown(edit), "");
    }
}

// The window keeps its fixed size: the settings area lies inside the page, clear of the page's
// other controls, its texts uncut, and the window still fits a 1024 x 768 screen. Measured here
// with the offscreen platform's fonts; the layout check (test_layout) measures every window with
// the fonts the machine has, which is what users see.
TEST_F(PlanSettingsAreaTest, TheSettingsAreaFitsThePageAndTheWindowFitsTheScreen) {
    auto* area = Find<PlanSettingsArea>("PlanSettingsArea");
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isVisible());
    // geometry() is given in the parent's coordinates, so this comparison holds only while the
    // area is a direct child of the page.
    EXPECT_TRUE(m_page->rect().contains(area->geometry())) << area->geometry().bottom();
    EXPECT_GE(area->height(), area->minimumSizeHint().height());
    EXPECT_GE(area->width(), area->minimumSizeHint().width());
    // Only direct children share the area's coordinates; a deeper widget's geometry is relative to
    // its own parent and could seem to overlap.
    for (QWidget* sibling : m_page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (sibling != area && sibling->isVisible()) {
            EXPECT_FALSE(sibling->geometry().intersects(area->geometry()))
                << sibling->objectName().toStdString();
        }
    }
    // Each list must be at least 20 pixels wider than its longest entry, so an entry added later
    // can make this fail without any change to the layout.
    for (QComboBox* list : area->findChildren<QComboBox*>()) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        EXPECT_GE(list->width(), widest + 20) << list->objectName().toStdString();
    }
    for (QPushButton* button : area->findChildren<QPushButton*>()) {
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        // An image button reports the rectangle it leaves for its text. A plain button has none,
        // so 12 pixels of its width are set aside: a text of 80 pixels needs a button of at least
        // 92.
        auto* image = qobject_cast<CImageButton*>(button);
        EXPECT_GE(image ? image->Layout().text.width() : button->width() - 12, text)
            << button->objectName().toStdString();
    }
    for (QLabel* unit : area->findChildren<QLabel*>())
        EXPECT_GE(unit->width(), unit->fontMetrics().horizontalAdvance(unit->text()))
            << unit->objectName().toStdString();
    // A title bar of up to 40 pixels comes on top of the window's own frame.
    const QRect frame = m_window->Brantix()->frameGeometry();
    EXPECT_LE(frame.width(), 1024);
    // With 40 pixels kept for the title bar, the window's frame may be at most 728 pixels high.
    EXPECT_LE(frame.height() + 40, 768);
}
