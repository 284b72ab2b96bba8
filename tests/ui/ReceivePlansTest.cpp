#include "ui/advanced/ReceivePlans.h"
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "plans/PlanStore.h"
#include "ui/DesktopFixture.h"
#include "ui/DialogScript.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/ChannelPlanEditorPage.h"
#include "ui/main/BrantixGui.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

// The plans of the simulated instrument listed, received into the editor and deleted there.
class ReceivePlansWindow : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        g_bPlanModified = false;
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
        m_window->OnAdvancedUtilities();
        DrainEvents();
        m_page = m_window->Brantix()->PlanEditor();
    }
    void TearDown() override {
        g_bPlanModified = false;
        DesktopFixture::TearDown();
    }

    static bool WaitForRows(ReceivePlans* dialog, int rows) {
        return WaitUntil([=] { return dialog->PlanList()->count() == rows; }, 10000);
    }
    std::vector<std::string> PageRows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < m_page->PlanList()->count(); ++i)
            rows.push_back(m_page->PlanList()->item(i)->text().toStdString());
        return rows;
    }
    std::vector<std::string> ReceivedFilesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(g_strUserFolder + "/BrantixFile"))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        return names;
    }

    InstrumentSimulator* m_sim = nullptr;
    ChannelPlanEditorPage* m_page = nullptr;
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
    EXPECT_EQ(PageRows(), (std::vector<std::string>{"(SAT)DEMOSAT", "(TER)DEMOTER"}));
    EXPECT_EQ(m_page->Store().Record(1).m_strProtection, "MOD");
    EXPECT_TRUE(ReceivedFilesLeft().empty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::PlansReceived)});
    EXPECT_EQ(m_page->ProgressBar()->value(), 0);
}

TEST_F(ReceivePlansWindow, UnsavedPlansAreKeptWhenTheUserSaysYes) {
    m_page->OnBnClickedNewPlan();
    ASSERT_TRUE(g_bPlanModified);
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    m_page->OnBnClickedReceivePlans();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::PlansUnsavedLeaveAnyway)});
    EXPECT_EQ(m_page->PlanRowCount(), 1);
    EXPECT_TRUE(g_bPlanModified);
    for (const std::string& line : m_sim->ReceivedLines())
        EXPECT_NE(line.rfind("*?FI", 0), 0u) << line;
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
        closedAt = std::chrono::steady_clock::now();
        dialog->close();
    });
    m_page->OnBnClickedReceivePlans();
    EXPECT_TRUE(script.Done());
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::milliseconds(1500));
    EXPECT_EQ(m_page->PlanRowCount(), 0);
    EXPECT_TRUE(ReceivedFilesLeft().empty());
}
