#include "ui/advanced/ReceivePlans.h"
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "link/JobExecution.h"
#include "plans/PlanMessages.h"
#include "plans/PlanStore.h"
#include "ui/DialogScript.h"
#include "ui/PlanPageFixture.h"
#include "ui/UiWait.h"
#include "ui/UnsavedPlansQuestion.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/ChannelPlanEditorPage.h"
#include "ui/main/BrantixGui.h"
#include "ui/widgets/JobRunner.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

// The plans of the simulated instrument listed, received into the editor and deleted there.
class ReceivePlansWindow : public PlanPageFixture {
protected:
    void SetUp() override {
        PlanPageFixture::SetUp();
        m_sim = &AddInstrument(VardexIIProfile());
        m_sim->SeedDemoPlans();
        StartWindow();
        const SimProfile profile = VardexIIProfile();
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.name = profile.name;
            identity.port = m_sim->SlavePath();
            identity.baudRate = profile.baud;
            identity.commandType = profile.commandType;
            identity.familyId = profile.familyId;
        });
        OpenPlanPage();
    }

    static bool WaitForRows(ReceivePlans* dialog, int rows) {
        return WaitUntil([=] { return dialog->PlanList()->count() == rows; });
    }
    std::vector<std::string> PageRows() const { return Rows(m_page->PlanList()); }
    std::vector<std::string> ReceivedFilesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(g_strUserFolder + "/BrantixFile"))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        return names;
    }

    InstrumentSimulator* m_sim = nullptr;
};

TEST_F(ReceivePlansWindow, ReceivedPlansAreListedInTheEditorAndTheirFilesDeleted) {
    DialogScript script;
    script.Then<ReceivePlans>([](ReceivePlans* dialog) {
        ASSERT_TRUE(WaitForRows(dialog, 2));
        EXPECT_EQ(dialog->PlanList()->item(0)->text(), "(SAT)DEMOSAT(MOD)");
        EXPECT_TRUE(dialog->findChild<QPushButton*>("Receive")->isEnabled());
        dialog->PlanList()->selectAll();
        dialog->findChild<QPushButton*>("Receive")->click();
    });
    m_page->findChild<QPushButton*>("ReceivePlans")->click();
    EXPECT_TRUE(script.Done());
    WaitForPlanFiles();
    EXPECT_EQ(PageRows(), (std::vector<std::string>{"(SAT)DEMOSAT", "(TER)DEMOTER"}));
    EXPECT_EQ(m_page->Store().Record(1).m_strProtection, "MOD");
    EXPECT_TRUE(ReceivedFilesLeft().empty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::PlansReceived)});
    EXPECT_EQ(m_page->ProgressBar()->value(), 0);
}

// The question says Yes keeps the plans, and Yes does: nothing is asked of the instrument, and
// the progress bar, busy since a plan shorter than one block was sent, comes to rest.
TEST_F(ReceivePlansWindow, UnsavedPlansAreKeptWhenTheUserSaysYes) {
    m_page->OnBnClickedNewPlan();
    ASSERT_TRUE(g_bPlanModified);
    PlanProgressRange(0);
    DrainEvents();
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    m_page->OnBnClickedReceivePlans();
    ASSERT_EQ(BoxTexts().size(), 1u);
    ExpectTheQuestionSaysYesKeepsNoDiscards(BoxTexts()[0]);
    EXPECT_EQ(m_page->PlanRowCount(), 1);
    EXPECT_TRUE(g_bPlanModified);
    for (const std::string& line : m_sim->ReceivedLines())
        EXPECT_NE(line.rfind("*?FI", 0), 0u) << line;
    EXPECT_LT(m_page->ProgressBar()->minimum(), m_page->ProgressBar()->maximum());
    EXPECT_EQ(m_page->ProgressBar()->value(), m_page->ProgressBar()->minimum());
}

TEST_F(ReceivePlansWindow, DeleteSelectedRemovesThePlanOnTheInstrumentAndItsRow) {
    DialogScript script;
    script.Then<ReceivePlans>([this](ReceivePlans* dialog) {
        ASSERT_TRUE(WaitForRows(dialog, 2));
        dialog->PlanList()->item(1)->setSelected(true);
        dialog->findChild<QPushButton*>("DeleteSelected")->click();
        ASSERT_TRUE(WaitForRows(dialog, 1));
        EXPECT_EQ(dialog->PlanList()->item(0)->text(), "(SAT)DEMOSAT(MOD)");
        EXPECT_TRUE(m_sim->FolderFiles("02").empty());
        EXPECT_TRUE(WaitUntil(
            [dialog] { return dialog->findChild<QPushButton*>("Receive")->isEnabled(); }));
        dialog->close();
    });
    m_page->OnBnClickedReceivePlans();
    EXPECT_TRUE(script.Done());
    WaitForPlanFiles();
    EXPECT_EQ(m_sim->FolderFiles("05"), std::vector<std::string>{"DEMOSAT"});
    EXPECT_EQ(m_page->PlanRowCount(), 0);
}

// Closing the dialog while a plan comes stops the receive: nothing is loaded or left behind.
TEST_F(ReceivePlansWindow, CloseDuringAReceiveStopsTheWorker) {
    m_sim->SetStallFrameAfter(20);
    DialogScript script;
    std::chrono::steady_clock::time_point closedAt;
    script.Then<ReceivePlans>([&](ReceivePlans* dialog) {
        ASSERT_TRUE(WaitForRows(dialog, 2));
        dialog->PlanList()->selectAll();
        dialog->findChild<QPushButton*>("Receive")->click();
        ASSERT_TRUE(WaitUntil([this] {
            for (const std::string& line : m_sim->ReceivedLines())
                if (line.rfind("*?FL", 0) == 0)
                    return true;
            return false;
        }));
        // The exit's question counts a running receive.
        EXPECT_TRUE(g_bPlanTransferBusy);
        closedAt = std::chrono::steady_clock::now();
        dialog->close();
    });
    m_page->OnBnClickedReceivePlans();
    EXPECT_TRUE(script.Done());
    WaitForPlanFiles();
    EXPECT_FALSE(g_bPlanTransferBusy);
    // Within the exit's bound for stopping jobs; unstopped, the stalled receive would wait out
    // two stall times.
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, StopWaitBound());
    EXPECT_EQ(m_page->PlanRowCount(), 0);
    EXPECT_TRUE(ReceivedFilesLeft().empty());
}

// No to the unsaved-plans question clears the mark and goes on: the page is emptied, the
// remembered rows are forgotten and the dialog lists the instrument's plans.
TEST_F(ReceivePlansWindow, UnsavedPlansAreDroppedWhenTheUserSaysNo) {
    m_page->OnBnClickedNewPlan();
    m_page->OnBnClickedNewChannel();
    QTest::keyClicks(m_page->findChild<QLineEdit*>("Frequency"), "1");
    ASSERT_EQ(m_page->EditChannelIndex(), 0);
    m_prompts->QueueAnswer(BoxAnswer::No);
    DialogScript script;
    int listed = 0;
    script.Then<ReceivePlans>([&](ReceivePlans* dialog) {
        ASSERT_TRUE(WaitForRows(dialog, 2));
        listed = dialog->PlanList()->count();
        EXPECT_EQ(m_page->PlanRowCount(), 0);
        dialog->close();
    });
    m_page->OnBnClickedReceivePlans();
    EXPECT_TRUE(script.Done());
    WaitForPlanFiles();
    ASSERT_FALSE(BoxTexts().empty());
    ExpectTheQuestionSaysYesKeepsNoDiscards(BoxTexts()[0]);
    EXPECT_EQ(listed, 2);
    EXPECT_FALSE(g_bPlanModified);
    EXPECT_EQ(m_page->EditPlanIndex(), -1);
    EXPECT_EQ(m_page->EditChannelIndex(), -1);
    EXPECT_EQ(m_page->Store().PlanCount(), 0);
}

// An entry of a type outside the four plan folders ends the listing with text 312, and the
// dialog closes by itself.
TEST_F(ReceivePlansWindow, UnknownFileTypeEndsTheListingAndClosesTheDialog) {
    m_sim->SetPlanEntryType03(0);
    // Only a dialog that stays open is closed here, and that fails the test.
    bool closedByTest = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&closedByTest] {
        if (auto* dialog = qobject_cast<ReceivePlans*>(QApplication::activeModalWidget())) {
            closedByTest = true;
            dialog->done(QDialog::Rejected);
        }
    });
    guard.start(10000);
    m_page->OnBnClickedReceivePlans();
    EXPECT_FALSE(closedByTest);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::PlansNotListed)});
    EXPECT_EQ(CountInLog("Wrong filetype found in Channel Plan Listing"), 1);
    EXPECT_EQ(m_page->PlanRowCount(), 0);
    EXPECT_EQ(m_page->ProgressBar()->value(), 0);
}

// Three rows chosen, the second refused by the instrument: only the first goes, from the
// instrument and from the list; the rest stay in both.
TEST_F(ReceivePlansWindow, DeleteStopsAtTheFirstRefusalAndKeepsTheRestListed) {
    m_sim->AddInstrumentFile("01", "THIRD", "third plan");
    m_sim->SetRefusedLine("*FD02DEMOTER");
    std::vector<std::string> left;
    DialogScript script;
    script.Then<ReceivePlans>([&](ReceivePlans* dialog) {
        ASSERT_TRUE(WaitForRows(dialog, 3));
        dialog->PlanList()->selectAll();
        dialog->findChild<QPushButton*>("DeleteSelected")->click();
        ASSERT_TRUE(WaitForRows(dialog, 2));
        ASSERT_TRUE(WaitUntil(
            [dialog] { return dialog->findChild<QPushButton*>("Receive")->isEnabled(); }));
        left = Rows(dialog->PlanList());
        dialog->close();
    });
    m_page->OnBnClickedReceivePlans();
    EXPECT_TRUE(script.Done());
    WaitForPlanFiles();
    EXPECT_EQ(left, (std::vector<std::string>{"(TER)DEMOTER(MOD)", "(TER)THIRD(PROT)"}));
    EXPECT_TRUE(m_sim->FolderFiles("05").empty());
    EXPECT_EQ(m_sim->FolderFiles("02"), std::vector<std::string>{"DEMOTER"});
    EXPECT_EQ(m_sim->FolderFiles("01"), std::vector<std::string>{"THIRD"});
    EXPECT_EQ(CountInLog("NAK received for the command : *FD02DEMOTER"), 1);
    EXPECT_EQ(CountInLog(" files deleted successfully  :(SAT)DEMOSAT(MOD)"), 1);
}

namespace {

// One job of the plan page that ends with an error, the road the user takes to it, and the one
// box that road shows for a failure.
struct PlanJobFailure {
    const char* job;
    std::function<void(ChannelPlanEditorPage*, DialogScript&)> road;
    std::string box;
};

// Runs a step on the receive dialog once its two plans are listed.
void OnListedDialog(DialogScript& script, std::function<void(ReceivePlans*)> step) {
    script.Then<ReceivePlans>([step](ReceivePlans* dialog) {
        ASSERT_TRUE(WaitUntil([dialog] { return dialog->PlanList()->count() == 2; }));
        step(dialog);
    });
}

} // namespace

// Each job of the page, failing half-way (the progress bar busy), gives back every control its
// road took, shows that road's one failure box, and leaves one line in the day log.
TEST_F(ReceivePlansWindow, AJobThatEndsWithAnErrorRestoresThePageAndSaysSo) {
    const PlanJobFailure cases[] = {
        {"Plan send",
         [](ChannelPlanEditorPage* page, DialogScript&) { page->OnBnClickedSendOnePlan(); },
         LanguageText(TextId::SendingPlansFailed)},
        {"Plan send",
         [](ChannelPlanEditorPage* page, DialogScript&) { page->OnBnClickedSendAllPlans(); },
         LanguageText(TextId::SendingPlansFailed)},
        {"Plan listing",
         [](ChannelPlanEditorPage* page, DialogScript&) { page->OnBnClickedReceivePlans(); },
         LanguageText(TextId::PlansNotListed)},
        {"Plan receive",
         [](ChannelPlanEditorPage* page, DialogScript& script) {
             OnListedDialog(script, [](ReceivePlans* dialog) {
                 dialog->PlanList()->selectAll();
                 dialog->OnBnClickedReceive();
             });
             page->OnBnClickedReceivePlans();
         },
         LanguageText(TextId::ReceivingFilesFailed)},
        {"Plan delete",
         [](ChannelPlanEditorPage* page, DialogScript& script) {
             OnListedDialog(script, [](ReceivePlans* dialog) {
                 dialog->PlanList()->item(0)->setSelected(true);
                 dialog->OnBnClickedDeleteSelected();
                 ASSERT_TRUE(WaitUntil(
                     [dialog] { return dialog->findChild<QPushButton*>("Receive")->isEnabled(); }));
                 dialog->close();
             });
             page->OnBnClickedReceivePlans();
         },
         "This could not be finished: Plan delete.\nthe link gave way"},
    };
    for (const PlanJobFailure& c : cases) {
        SCOPED_TRACE(c.job);
        m_page->ClearPage();
        g_bPlanModified = false;
        m_page->OnBnClickedNewPlan();
        m_page->OnBnClickedNewChannel();
        g_bPlanModified = false;
        const size_t boxesBefore = BoxTexts().size();
        const int linesBefore = CountInLog(std::string(c.job) + " ended with an error");
        SetJobRunHook([&](const Job& job) {
            if (job.Description() != c.job)
                return;
            PlanProgressRange(0);
            throw std::runtime_error("the link gave way");
        });
        DialogScript script;
        c.road(m_page, script);
        ASSERT_TRUE(WaitUntil([this] { return !m_page->IsSending(); }));
        DrainEvents();
        SetJobRunHook({});
        EXPECT_TRUE(script.Done());
        WaitForPlanFiles();
        ASSERT_EQ(BoxTexts().size(), boxesBefore + 1);
        EXPECT_EQ(BoxTexts().back(), c.box);
        EXPECT_EQ(CountInLog(std::string(c.job) + " ended with an error"), linesBefore + 1);
        EXPECT_TRUE(m_page->isEnabled());
        for (const char* name : {"AdvDetect", "AdvExitButton"})
            EXPECT_TRUE(m_window->Brantix()->findChild<QWidget*>(name)->isEnabled()) << name;
        EXPECT_FALSE(g_bPlanTransferBusy);
        EXPECT_LT(m_page->ProgressBar()->minimum(), m_page->ProgressBar()->maximum());
        EXPECT_EQ(m_page->ProgressBar()->value(), m_page->ProgressBar()->minimum());
    }
}
