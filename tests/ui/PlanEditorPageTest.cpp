#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "plans/PlanStore.h"
#include "ui/DesktopFixture.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/ChannelPlanEditorPage.h"
#include "ui/main/BrantixGui.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include <QMenuBar>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class PlanEditorPage : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        g_bPlanModified = false;
        StartWindow();
        m_window->OnAdvancedUtilities();
        DrainEvents();
        m_page = m_window->Brantix()->PlanEditor();
    }
    void TearDown() override {
        g_bPlanModified = false;
        DesktopFixture::TearDown();
    }

    template <class Widget> Widget* Find(const char* name) const {
        return m_page->findChild<Widget*>(name);
    }
    void Click(const char* button) { Find<QPushButton>(button)->click(); }
    std::vector<std::string> Rows(QListWidget* list) const {
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString());
        return rows;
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

    ChannelPlanEditorPage* m_page = nullptr;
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

TEST_F(PlanEditorPage, TheMessageWindowIsClearedWhenItIsFull) {
    m_page->AppendMessage(QString(ChannelPlanEditorPage::kMessageLimit - 1, 'x'));
    EXPECT_EQ(CountInLog("Status window reached the maximum size"), 0);
    m_page->AppendMessage("yz");
    EXPECT_TRUE(m_page->MessageWindow()->toPlainText().isEmpty());
    EXPECT_EQ(CountInLog("Status window reached the maximum size"), 1);
}
