#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "link/JobExecution.h"
#include "plans/PlanStore.h"
#include "support/TestFolders.h"
#include "support/WatchedFifo.h"
#include "ui/PlanPageFixture.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/ChannelPlanEditorPage.h"
#include "ui/main/BrantixGui.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include <QMenuBar>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>

namespace fs = std::filesystem;

class PlanEditorPage : public PlanPageFixture {
protected:
    void SetUp() override {
        PlanPageFixture::SetUp();
        OpenPlanPage();
    }

    template <class Widget> Widget* Find(const char* name) const {
        return m_page->findChild<Widget*>(name);
    }
    void Click(const char* button) {
        Find<QPushButton>(button)->click();
        WaitForPlanFiles();
    }
    std::string Messages() const { return m_page->MessageWindow()->toPlainText().toStdString(); }
    // Types into the frequency edit of the selected channel and presses Enter.
    void TypeFrequency(const QString& text) {
        QLineEdit* frequency = Find<QLineEdit>("Frequency");
        frequency->clear();
        QTest::keyClicks(frequency, text);
        QTest::keyClick(frequency, Qt::Key_Return);
    }
    // A terrestrial plan whose channels lie at these frequencies, typed in as a user would.
    void PlanWithChannelsAt(const std::vector<QString>& frequencies) {
        Click("NewPlan");
        for (const QString& frequency : frequencies) {
            Click("NewChannel");
            TypeFrequency(frequency);
        }
    }
};

TEST_F(PlanEditorPage, NewPlanListsAModifiedTerrestrialPlanUntilTheStoreIsFull) {
    Click("NewPlan");
    EXPECT_EQ(Rows(m_page->PlanList()),
              std::vector<std::string>{"(TER)" + LanguageText(TextId::EditorNew)});
    EXPECT_TRUE(g_bPlanModified);
    EXPECT_EQ(CountInLog("Added new Plan : (TER)no_name"), 1);
    EXPECT_EQ(Messages(), LanguageText(TextId::NewPlanAdded) + "\n");
    EXPECT_TRUE(Find<QRadioButton>("Protected")->isChecked());
    EXPECT_TRUE(Find<QPushButton>("SaveOnePlan")->isEnabled());

    for (int i = 1; i < kMaxPlans; ++i)
        Click("NewPlan");
    EXPECT_EQ(m_page->PlanRowCount(), kMaxPlans);
    EXPECT_TRUE(BoxTexts().empty());
    Click("NewPlan");
    EXPECT_EQ(m_page->PlanRowCount(), kMaxPlans);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::CannotAddMorePlans)});
    EXPECT_EQ(CountInLog("Cannot add more Plans"), 1);
}

TEST_F(PlanEditorPage, DeletingTheLastPlanSelectsTheNewLastAndAnEmptyListGreysTheSaves) {
    for (int i = 0; i < 3; ++i)
        Click("NewPlan");
    m_page->PlanList()->setCurrentRow(2);
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    Click("DeletePlan");
    EXPECT_EQ(m_page->PlanRowCount(), 2);
    EXPECT_EQ(m_page->PlanList()->currentRow(), 1);
    EXPECT_EQ(m_page->Store().PlanCount(), 2);

    m_prompts->QueueAnswer(BoxAnswer::No);
    Click("DeletePlan");
    EXPECT_EQ(m_page->PlanRowCount(), 2);

    m_page->PlanList()->setCurrentRow(-1);
    Click("DeletePlan");
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::SelectPlanToDelete));
    EXPECT_EQ(CountInLog("Please select a Plan to delete"), 1);

    for (int row : {1, 0}) {
        m_page->PlanList()->setCurrentRow(row);
        m_prompts->QueueAnswer(BoxAnswer::Yes);
        Click("DeletePlan");
    }
    EXPECT_EQ(m_page->PlanRowCount(), 0);
    EXPECT_FALSE(Find<QPushButton>("SaveOnePlan")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>("Protected")->isChecked());
    EXPECT_FALSE(g_bPlanModified);
}

TEST_F(PlanEditorPage, ChannelsKeepFrequencyOrderAsTheyAreAddedAndEdited) {
    PlanWithChannelsAt({"200", "500", "700"});
    EXPECT_EQ(Rows(m_page->ChannelList()),
              (std::vector<std::string>{"no-name(200.00)", "no-name(500.00)", "no-name(700.00)"}));
    // A new channel at 497.25 MHz goes between 200 and 500.
    Click("NewChannel");
    EXPECT_EQ(m_page->ChannelList()->currentRow(), 1);
    EXPECT_EQ(Rows(m_page->ChannelList())[1], "no-name(497.25)");
    // 200 edited to 600 moves between 500 and 700, with its settings.
    m_page->ChannelList()->setCurrentRow(0);
    TypeFrequency("600");
    EXPECT_EQ(Rows(m_page->ChannelList()),
              (std::vector<std::string>{"no-name(497.25)", "no-name(500.00)", "no-name(600.00)",
                                        "no-name(700.00)"}));
    EXPECT_EQ(m_page->ChannelList()->currentRow(), 2);
    const PlanChannel& moved = m_page->Store().Record(0).m_channels[2];
    EXPECT_EQ(moved.video, "600000");
    EXPECT_EQ(moved.centre, "602.75");
    // Exact decimals: 471.30 MHz is 471300 kHz.
    m_page->ChannelList()->setCurrentRow(0);
    TypeFrequency("471.30");
    EXPECT_EQ(m_page->Store().Record(0).m_channels[0].video, "471300");
    // Out of range: 650 MHz, and the edit says so.
    m_page->ChannelList()->setCurrentRow(0);
    TypeFrequency("1000.01");
    EXPECT_EQ(Find<QLineEdit>("Frequency")->text(), "650.00");
    EXPECT_EQ(Rows(m_page->ChannelList()),
              (std::vector<std::string>{"no-name(500.00)", "no-name(600.00)", "no-name(650.00)",
                                        "no-name(700.00)"}));
}

// The remembered rows go with the channel they named: Enter afterwards changes nothing.
TEST_F(PlanEditorPage, EnterAfterDeletingTheLastChannelChangesNothing) {
    PlanWithChannelsAt({"200"});
    m_page->ChannelList()->setCurrentRow(0);
    QTest::keyClicks(Find<QLineEdit>("Frequency"), "5");
    EXPECT_EQ(m_page->EditChannelIndex(), 0);
    Click("DeleteChannel");
    EXPECT_EQ(m_page->EditChannelIndex(), -1);
    QTest::keyClick(Find<QLineEdit>("Frequency"), Qt::Key_Return);
    EXPECT_EQ(m_page->Store().Record(0).ChannelCount(), 0);
    EXPECT_EQ(m_page->ChannelList()->count(), 0);
}

TEST_F(PlanEditorPage, EachBadCharacterOfAFrequencyGivesOneBoxAndEmptiesTheEdit) {
    PlanWithChannelsAt({"200"});
    QLineEdit* frequency = Find<QLineEdit>("Frequency");
    frequency->clear();
    QTest::keyClicks(frequency, "5");
    EXPECT_TRUE(BoxTexts().empty());
    frequency->setText("5ab");
    QTest::keyRelease(frequency, Qt::Key_B);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(2, LanguageText(TextId::OnlyDigitsAndPoint)));
    EXPECT_TRUE(frequency->text().isEmpty());
}

TEST_F(PlanEditorPage, LoadOnePlanListsTheFileUnderItsNameAndProtection) {
    // A plan file as the program writes it, named as the instrument names received plans.
    PlanStore written;
    written.NewPlan();
    written.Record(0).m_channels.push_back({"497250", "500.00", "CH21(497.25)", {}});
    written.Record(0).m_channels[0].Setting(ChannelSetting::Type) = "ANALOG";
    const std::string path = (m_root / "(TER)ABC(MOD).CAN").string();
    ASSERT_TRUE(written.SavePlanFileTo(0, path));
    const std::string unreadable = (m_root / "empty.CAN").string();
    std::ofstream(unreadable).close();

    m_prompts->QueueChoice({path, unreadable});
    Click("LoadOnePlan");
    EXPECT_EQ(Rows(m_page->PlanList()), std::vector<std::string>{"(TER)ABC"});
    EXPECT_EQ(m_page->Store().Record(0).m_strProtection, "MOD");
    EXPECT_TRUE(Find<QRadioButton>("Modifiable")->isChecked());
    // Names are stored right-aligned in eight characters; labels keep the blanks.
    EXPECT_EQ(Rows(m_page->ChannelList()), std::vector<std::string>{"    CH21(497.25)"});
    EXPECT_EQ(Find<QLineEdit>("ChannelName")->text(), "    CH21");
    EXPECT_EQ(CountInLog("Loading file:" + path), 1);
    EXPECT_NE(Messages().find(LanguageText(TextId::LoadingFile) + path), std::string::npos);
    EXPECT_EQ(m_page->Store().PlanCount(), 1); // the unreadable file adds no row

    m_prompts->QueueChoice({});
    Click("LoadOnePlan");
    EXPECT_EQ(CountInLog("User aborts load file "), 1);
    EXPECT_TRUE(m_window->Brantix()->findChild<QMenuBar*>("AdvMenu")->actions()[0]->isEnabled());
}

namespace {

// The video frequencies (kHz) of the channel records of a plan file without defaults or channel
// settings, read by position: an 8-byte header, then 26-byte records with the video at byte 8.
std::vector<uint32_t> SavedVideoKhz(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<uint32_t> khz;
    for (size_t record = 8; record + 26 <= bytes.size(); record += 26) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[record + 8 + i])) << (8 * i);
        khz.push_back(value);
    }
    return khz;
}

} // namespace

// A plan file whose channels are out of order is shown in frequency order, the channels of one
// frequency in file order, and saved in the order shown. The expected order is counted: for each
// channel, the channels below its frequency and those of its frequency earlier in the file.
TEST_F(PlanEditorPage, ALoadedPlanIsShownAndSavedInFrequencyOrder) {
    std::vector<uint32_t> eighteen;
    for (uint32_t mhz = 474; eighteen.size() < 17; mhz += 8)
        eighteen.push_back(mhz * 1000);
    eighteen.insert(eighteen.begin() + 9, 5000);
    std::vector<uint32_t> shuffled;
    for (uint32_t i = 0; i < 60; ++i)
        shuffled.push_back(45000 + 1000 * ((i * 37) % 23));
    const std::vector<std::vector<uint32_t>> files = {
        {200000, 300000, 100000}, eighteen, {300000, 100000, 300000, 300000}, shuffled};
    for (const std::vector<uint32_t>& khz : files) {
        SCOPED_TRACE(::testing::PrintToString(khz));
        PlanStore written;
        written.NewPlan();
        for (size_t i = 0; i < khz.size(); ++i)
            written.Record(0).m_channels.push_back(
                {std::to_string(khz[i]), "0.00", "C" + std::to_string(i) + "(0.00)", {}});
        const std::string path = (m_root / "ORDER.CAN").string();
        ASSERT_TRUE(written.SavePlanFileTo(0, path));
        ASSERT_EQ(SavedVideoKhz(path), khz);

        std::vector<std::string> expected(khz.size());
        for (size_t i = 0; i < khz.size(); ++i) {
            size_t row = 0;
            for (size_t j = 0; j < khz.size(); ++j)
                row += khz[j] < khz[i] || (khz[j] == khz[i] && j < i);
            const std::string name = "C" + std::to_string(i);
            expected[row] =
                std::string(8 - name.size(), ' ') + name + "(" + std::to_string(khz[i] / 1000) +
                "." + std::to_string(khz[i] % 1000 / 100) + std::to_string(khz[i] % 100 / 10) + ")";
        }
        std::vector<uint32_t> sorted = khz;
        std::sort(sorted.begin(), sorted.end());

        m_page->ClearPage();
        m_prompts->QueueChoice({path});
        Click("LoadOnePlan");
        EXPECT_EQ(Rows(m_page->ChannelList()), expected);
        // Showing the plan again keeps the order, equal frequencies included.
        m_page->PlanList()->setCurrentRow(0);
        m_page->OnNmClickPlanList();
        EXPECT_EQ(Rows(m_page->ChannelList()), expected);

        const std::string saved = (m_root / "SAVED.CAN").string();
        m_prompts->QueueChoice({saved});
        Click("SaveOnePlan");
        EXPECT_EQ(SavedVideoKhz(saved), sorted);
    }
}

// Names go to files and the instrument one byte per character: one with other characters is
// refused where it enters, typed or taken from a file name, and the box names the characters.
// Nothing stores a "?" in their place.
TEST_F(PlanEditorPage, NamesThePlanCannotStoreAreRefusedNamingTheirCharacters) {
    const std::string refusal = LanguageText(TextId::CharactersCannotBeStored);
    PlanWithChannelsAt({"200"});
    const std::string planRow = Rows(m_page->PlanList())[0];
    QLineEdit* planName = Find<QLineEdit>("PlanName");
    planName->clear();
    planName->insert(QString::fromUtf8("\xD0\x96\xD1\x83\xD0\xBA")); // Жук, as typed
    QTest::keyClick(planName, Qt::Key_Return);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{refusal + "\xD0\x96 \xD1\x83 \xD0\xBA"});
    EXPECT_EQ(Rows(m_page->PlanList())[0], planRow);
    EXPECT_EQ(planName->text().toStdString(), planRow.substr(5));

    m_page->ChannelList()->setCurrentRow(0);
    m_page->OnNmClickChannelList();
    QLineEdit* channelName = Find<QLineEdit>("ChannelName");
    channelName->clear();
    channelName->insert(QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"
                                          "1")); // 中文1
    QTest::keyClick(channelName, Qt::Key_Return);
    EXPECT_EQ(BoxTexts().back(), refusal + "\xE4\xB8\xAD \xE6\x96\x87");
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(Rows(m_page->ChannelList()), std::vector<std::string>{"no-name(200.00)"});
    EXPECT_EQ(channelName->text(), "no-name");

    // Western European letters are kept as typed.
    channelName->clear();
    channelName->insert(QString::fromUtf8("\xC3\xA9t\xC3\xA9")); // été
    QTest::keyClick(channelName, Qt::Key_Return);
    EXPECT_EQ(Rows(m_page->ChannelList()), std::vector<std::string>{"\xC3\xA9t\xC3\xA9(200.00)"});

    // A file whose name the plan cannot keep is not loaded.
    PlanStore written;
    written.NewPlan();
    written.Record(0).m_channels.push_back({"497250", "500.00", "CH21(497.25)", {}});
    const std::string path = (m_root / "\xD0\x96\xD1\x83\xD0\xBA.CAN").string();
    ASSERT_TRUE(written.SavePlanFileTo(0, path));
    m_prompts->QueueChoice({path});
    Click("LoadOnePlan");
    EXPECT_EQ(m_page->PlanRowCount(), 1);
    EXPECT_EQ(BoxTexts().size(), 3u);
    EXPECT_EQ(BoxTexts().back(), refusal + "\xD0\x96 \xD1\x83 \xD0\xBA");
    EXPECT_NE(Messages().find(refusal), std::string::npos);
}

// A FIFO would hold the open for ever and a device may act on it: picked as a plan or a plan set,
// either is refused at once on the open-failure road, and the plans stay as they were.
TEST_F(PlanEditorPage, AFifoOrADevicePickedAsAPlanOrAPlanSetIsRefusedAtOnce) {
    const WatchedFifo fifo((m_root / "fifo.CAN").string());
    ASSERT_TRUE(fifo.Made());
    Click("NewPlan");
    const struct {
        const char* button;
        std::string path;
        std::string message;
    } cases[] = {
        {"LoadOnePlan", fifo.Path(), "Not a regular file : fifo.CAN"},
        {"LoadOnePlan", "/dev/null", "Not a regular file : .CAN"},
        {"LoadPlanSet", fifo.Path(), "Not a regular file : " + fifo.Path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_page->MessageWindow()->clear();
        m_prompts->QueueChoice({c.path});
        Click(c.button);
        EXPECT_NE(Messages().find(c.message + "\n"), std::string::npos) << Messages();
        EXPECT_EQ(Rows(m_page->PlanList()),
                  std::vector<std::string>{"(TER)" + LanguageText(TextId::EditorNew)});
    }
    EXPECT_FALSE(fifo.WasOpened());
}

TEST_F(PlanEditorPage, TheMessageWindowIsClearedWhenItIsFull) {
    m_page->AppendMessage(QString(ChannelPlanEditorPage::kMessageLimit - 1, 'x'));
    EXPECT_EQ(CountInLog("Status window reached the maximum size"), 0);
    m_page->AppendMessage("yz");
    EXPECT_TRUE(m_page->MessageWindow()->toPlainText().isEmpty());
    EXPECT_EQ(CountInLog("Status window reached the maximum size"), 1);
}

// The rows remembered by an edit name a channel of the selection they were taken from. Every
// change of the selection or of the rows forgets them, and Enter afterwards changes no plan.
TEST_F(PlanEditorPage, EveryChangeOfTheRowsForgetsTheRememberedChannel) {
    const std::string saved = (m_root / "(TER)KEPT(MOD).CAN").string();
    PlanStore written;
    written.NewPlan();
    written.Record(0).m_channels.push_back({"497250", "500.00", "CH21(497.25)", {}});
    ASSERT_TRUE(written.SavePlanFileTo(0, saved));

    const auto clickRow = [](QAbstractItemView* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"plan clicked", [&] { clickRow(m_page->PlanList(), 1); }},
        {"plan arrow", [&] { QTest::keyClick(m_page->PlanList(), Qt::Key_Down); }},
        {"channel clicked", [&] { clickRow(m_page->ChannelList(), 0); }},
        {"channel arrow", [&] { QTest::keyClick(m_page->ChannelList(), Qt::Key_Up); }},
        {"channel deleted", [&] { Click("DeleteChannel"); }},
        {"plan deleted",
         [&] {
             m_prompts->QueueAnswer(BoxAnswer::Yes);
             Click("DeletePlan");
         }},
        {"plan moved", [&] { Click("PlanDown"); }},
        {"plan added", [&] { Click("NewPlan"); }},
        {"plan loaded",
         [&] {
             m_prompts->QueueChoice({saved});
             Click("LoadOnePlan");
         }},
        {"page cleared", [&] { m_page->ClearPage(); }},
    };
    const auto allChannels = [this] {
        std::vector<std::string> channels;
        for (int plan = 0; plan < m_page->Store().PlanCount(); ++plan)
            for (const PlanChannel& channel : m_page->Store().Record(plan).m_channels)
                channels.push_back(std::to_string(plan) + " " + channel.label + " " +
                                   channel.centre);
        return channels;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_page->ClearPage();
        PlanWithChannelsAt({"200", "500"});
        PlanWithChannelsAt({"300", "400"});
        clickRow(m_page->PlanList(), 0);
        clickRow(m_page->ChannelList(), 1);
        QTest::keyClicks(Find<QLineEdit>("Frequency"), "7");
        ASSERT_EQ(m_page->EditPlanIndex(), 0);
        ASSERT_EQ(m_page->EditChannelIndex(), 1);

        c.change();
        EXPECT_EQ(m_page->EditPlanIndex(), -1);
        EXPECT_EQ(m_page->EditChannelIndex(), -1);
        Find<QLineEdit>("Frequency")->setText("900");
        const std::vector<std::string> before = allChannels();
        QTest::keyClick(Find<QLineEdit>("Frequency"), Qt::Key_Return);
        EXPECT_EQ(allChannels(), before);
    }
}

// The arrow keys move through the plans and channels, and the page shows what they reach.
TEST_F(PlanEditorPage, ArrowKeysShowThePlanOrChannelTheyReach) {
    PlanWithChannelsAt({"200", "500"});
    PlanWithChannelsAt({"300"});
    m_page->PlanList()->setCurrentRow(0);
    QTest::keyClick(m_page->PlanList(), Qt::Key_Up); // the first: nothing moves
    EXPECT_EQ(m_page->PlanList()->currentRow(), 0);
    QTest::keyClick(m_page->PlanList(), Qt::Key_Down);
    EXPECT_EQ(m_page->PlanList()->currentRow(), 1);
    EXPECT_EQ(Rows(m_page->ChannelList()), std::vector<std::string>{"no-name(300.00)"});
    QTest::keyClick(m_page->PlanList(), Qt::Key_Down); // the last: nothing moves
    EXPECT_EQ(m_page->PlanList()->currentRow(), 1);

    QTest::keyClick(m_page->PlanList(), Qt::Key_Up);
    EXPECT_EQ(Rows(m_page->ChannelList()),
              (std::vector<std::string>{"no-name(200.00)", "no-name(500.00)"}));
    QTest::keyClick(m_page->ChannelList(), Qt::Key_Down);
    EXPECT_EQ(m_page->ChannelList()->currentRow(), 1);
    EXPECT_EQ(Find<QLineEdit>("Frequency")->text(), "500.00");
}

// A channel name may hold a "(": the label splits at the last one, as the plan writer reads it.
TEST_F(PlanEditorPage, ChannelLabelsSplitAtTheLastParenthesis) {
    PlanStore written;
    written.NewPlan();
    written.Record(0).m_channels.push_back({"497250", "500.00", "A(1)(497.25)", {}});
    const std::string path = (m_root / "(TER)PAREN(PROT).CAN").string();
    ASSERT_TRUE(written.SavePlanFileTo(0, path));
    m_prompts->QueueChoice({path});
    Click("LoadOnePlan");
    ASSERT_EQ(Rows(m_page->ChannelList()), std::vector<std::string>{"    A(1)(497.25)"});
    EXPECT_EQ(Find<QLineEdit>("ChannelName")->text(), "    A(1)");
    EXPECT_EQ(Find<QLineEdit>("Frequency")->text(), "497.25");
}

// Delete channel marks the plans modified before it looks for a channel to delete.
TEST_F(PlanEditorPage, DeleteChannelWithoutAChannelStillMarksThePlansModified) {
    ASSERT_FALSE(g_bPlanModified);
    Click("DeleteChannel");
    EXPECT_TRUE(g_bPlanModified);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::SelectChannelToDelete)});
    EXPECT_EQ(CountInLog("Please select Channel to delete"), 1);
    EXPECT_EQ(Messages(), LanguageText(TextId::SelectChannelToDelete) + "\n");
}

// The plan-name tip speaks of the longer names that only model 60 takes.
TEST_F(PlanEditorPage, PlanNameTipFollowsTheModel) {
    const std::string general = LanguageText(static_cast<TextId>(418));
    const std::string model60 = LanguageText(static_cast<TextId>(660));
    ASSERT_NE(general, model60);
    for (const auto& [modelId, tip] :
         {std::pair{60, model60}, std::pair{61, general}, std::pair{-1, general}}) {
        SCOPED_TRACE(modelId);
        g_pEquipmentInfo->ModifyIdentity(
            [modelId](EquipmentIdentity& identity) { identity.modelId = modelId; });
        m_page->CreateToolTips();
        EXPECT_EQ(Find<QLineEdit>("PlanName")->toolTip().toStdString(), tip);
    }
}

// Leaving the spacing edit moves the video frequency only when the spacing changed; the centre
// stays where it was.
TEST_F(PlanEditorPage, SpacingChangeKeepsTheCentreAndAnUnchangedSpacingMovesNothing) {
    const struct {
        const char* typed; // nullptr: the edit is only entered and left
        const char* video;
        const char* spacingAfter;
    } cases[] = {
        {nullptr, "500000", "8.00"}, {"8.00", "500000", "8.00"}, {"7", "500500", "7"},
        {"11", "500000", "8.00"},    {"1.5", "500000", "8.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "untouched");
        m_page->ClearPage();
        PlanWithChannelsAt({"500"});
        QLineEdit* spacing = Find<QLineEdit>("Spacing");
        ASSERT_EQ(spacing->text(), "8.00");
        if (c.typed) {
            spacing->selectAll();
            QTest::keyClicks(spacing, c.typed);
        }
        QFocusEvent leave(QEvent::FocusOut);
        QApplication::sendEvent(spacing, &leave);
        const PlanChannel& channel = m_page->Store().Record(0).m_channels[0];
        EXPECT_EQ(channel.video, c.video);
        EXPECT_EQ(channel.centre, "502.75");
        EXPECT_EQ(spacing->text().toStdString(), c.spacingAfter);
    }
}

// A new channel name sticks whichever frequency the edit shows, given by Enter or by leaving the
// edit; the frequency stays, and the label keeps the video frequency.
TEST_F(PlanEditorPage, ARenamedChannelKeepsItsNewNameWithVideoOrCentreTicked) {
    const struct {
        const char* radio;
        bool enter;
    } cases[] = {{"Video", true}, {"Video", false}, {"Centre", true}, {"Centre", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.radio) + (c.enter ? ", Enter" : ", focus left"));
        m_page->ClearPage();
        g_bPlanModified = false;
        PlanWithChannelsAt({"200"});
        m_page->Store().Record(0).m_bModified = false;
        g_bPlanModified = false;
        m_page->ChannelList()->setCurrentRow(0);
        m_page->OnNmClickChannelList();
        Find<QRadioButton>(c.radio)->click();
        QLineEdit* name = Find<QLineEdit>("ChannelName");
        name->selectAll();
        QTest::keyClicks(name, "CH200");
        if (c.enter) {
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            QFocusEvent leave(QEvent::FocusOut);
            QApplication::sendEvent(name, &leave);
        }
        const PlanChannel& channel = m_page->Store().Record(0).m_channels[0];
        EXPECT_EQ(channel.label, "CH200(200.00)");
        EXPECT_EQ(channel.video, "200000");
        EXPECT_EQ(channel.centre, "202.75");
        EXPECT_EQ(Rows(m_page->ChannelList()), std::vector<std::string>{"CH200(200.00)"});
        EXPECT_TRUE(m_page->Store().Record(0).m_bModified);
        EXPECT_TRUE(g_bPlanModified);
    }
}

// Save one Plan asks for the path and writes the plan on a job, then the plan counts as saved. A
// cancelled choice writes nothing and a failed write keeps the plan modified; each is reported.
TEST_F(PlanEditorPage, SaveOnePlanAsksForThePathAndWritesThePlanOnAJob) {
    fs::create_directories(m_root);
    WriteText((m_root / "file").string(), "not a folder");
    const struct {
        const char* what;
        std::vector<std::string> chosen;
        std::string message;
        std::string logLine;
        bool saved;
    } cases[] = {
        {"chosen",
         {(m_root / "chosen.CAN").string()},
         LanguageText(TextId::PlanSaved) + (m_root / "chosen.CAN").string(),
         "Successfully saved the selected Plan : " + (m_root / "chosen.CAN").string(),
         true},
        {"cancelled", {}, LanguageText(TextId::PlanSaveStopped), "User aborts save Plan", false},
        {"not writable",
         {(m_root / "file/plan.CAN").string()},
         "Not a directory : " + (m_root / "file/plan.CAN").string(),
         "Not a directory : " + (m_root / "file/plan.CAN").string(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_page->ClearPage();
        PlanWithChannelsAt({"200"});
        m_page->MessageWindow()->clear();
        m_prompts->QueueChoice(c.chosen);
        Click("SaveOnePlan");
        const AskedChoice choice = m_prompts->Choices().back();
        EXPECT_EQ(choice.kind, ChoiceKind::SaveFile);
        EXPECT_EQ(choice.choice.filter, "Channel Plan(*.CAN)");
        EXPECT_EQ(choice.choice.defaultSuffix, "CAN");
        EXPECT_NE(Messages().find(c.message + "\n"), std::string::npos) << Messages();
        EXPECT_EQ(CountInLog(c.logLine), 1);
        EXPECT_EQ(m_page->Store().Record(0).m_bModified, !c.saved);
        EXPECT_EQ(g_bPlanModified.load(), !c.saved);
        if (c.saved) {
            EXPECT_EQ(SavedVideoKhz(c.chosen[0]), std::vector<uint32_t>{200000});
        }
    }
    EXPECT_FALSE(fs::exists(m_root / "file" / "plan.CAN"));
}

// A plan of 65,535 channels in falling order is read by a job: meanwhile the page and its
// window's ways out are greyed and the bar moves on; then the plan is listed whole, lowest
// frequency first.
TEST_F(PlanEditorPage, ALargePlanIsReadByAJobWhileThePageIsGreyed) {
    PlanStore written;
    written.NewPlan();
    for (int i = 65534; i >= 0; --i)
        written.Record(0).m_channels.push_back(
            {std::to_string(45000 + 10 * i), "0.00", "C" + std::to_string(i) + "(0.00)", {}});
    const std::string path = (m_root / "LARGEST.CAN").string();
    ASSERT_TRUE(written.SavePlanFileTo(0, path));
    int furthest = 0;
    QObject::connect(m_page->ProgressBar(), &QProgressBar::valueChanged,
                     [&](int value) { furthest = std::max(furthest, value); });

    m_prompts->QueueChoice({path});
    Find<QPushButton>("LoadOnePlan")->click();
    EXPECT_TRUE(m_page->IsWorking());
    EXPECT_FALSE(m_page->isEnabled());
    EXPECT_TRUE(g_bPlanTransferBusy);
    EXPECT_FALSE(m_window->Brantix()->findChild<QWidget*>("AdvExitButton")->isEnabled());
    WaitForPlanFiles();
    EXPECT_GT(furthest, 0);
    EXPECT_TRUE(m_page->isEnabled());
    EXPECT_FALSE(g_bPlanTransferBusy);
    EXPECT_TRUE(m_window->Brantix()->findChild<QWidget*>("AdvExitButton")->isEnabled());
    EXPECT_EQ(Rows(m_page->PlanList()), std::vector<std::string>{"(TER)LARGEST"});
    ASSERT_EQ(m_page->ChannelList()->count(), 65535);
    EXPECT_EQ(m_page->ChannelList()->RowText(0).toStdString(), "      C0(45.00)");
    EXPECT_EQ(m_page->ChannelList()->RowText(65534).toStdString(), "  C65534(700.34)");
    EXPECT_EQ(m_page->ProgressBar()->value(), 0);
}

// An exit while a plan is being saved asks first (the work, then the unsaved plan); Yes stops the
// save, and the file on disk is the one from before, with nothing of the new one beside it. The
// save is held at its start until the exit has asked it to stop.
TEST_F(PlanEditorPage, AnExitDuringASaveLeavesTheEarlierFile) {
    PlanWithChannelsAt({"200"});
    const fs::path folder = m_root / "saves";
    fs::create_directories(folder);
    const std::string path = (folder / "PLAN.CAN").string();
    WriteText(path, "the earlier file");
    std::promise<void> exitAsked;
    const std::shared_future<void> released = exitAsked.get_future().share();
    SetJobRunHook([released](const Job& job) {
        if (job.Description() == "Plan file save")
            released.wait();
    });
    m_prompts->QueueChoice({path});
    Find<QPushButton>("SaveOnePlan")->click();
    ASSERT_TRUE(m_page->IsWorking());
    m_window->Brantix()->close();
    EXPECT_TRUE(m_window->Brantix()->isVisible());

    // Yes to stopping the save, then No to keeping the plan it was saving: the program leaves.
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    m_prompts->QueueAnswer(BoxAnswer::No);
    m_window->close();
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[boxes.size() - 2], LanguageText(TextId::DownloadRunningExitAnyway));
    EXPECT_EQ(boxes.back(), LanguageText(TextId::KeepUnsavedPlansQuestion));
    exitAsked.set_value();
    WaitForPlanFiles();
    SetJobRunHook({});
    EXPECT_EQ(ReadText(path), "the earlier file");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_FALSE(g_bPlanTransferBusy);
}
