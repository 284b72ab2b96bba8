#pragma once
// The program started with its Advanced-utilities window open on the channel-plan page, and the
// unsaved-plans mark cleared before and after each test.
#include "core/AppFlags.h"
#include "support/EventBound.h"
#include "ui/DesktopFixture.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/ChannelList.h"
#include "ui/advanced/ChannelPlanEditorPage.h"
#include "ui/main/BrantixGui.h"

#include <QListWidget>

#include <string>
#include <vector>

class PlanPageFixture : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        g_bPlanModified = false;
    }
    void TearDown() override {
        g_bPlanModified = false;
        DesktopFixture::TearDown();
    }

    // Opens the page, starting the program first when it is not running (instruments added
    // before it are scanned).
    void OpenPlanPage() {
        if (!m_window)
            StartWindow();
        m_window->OnAdvancedUtilities();
        DrainEvents();
        m_page = m_window->Brantix()->PlanEditor();
    }

    static std::vector<std::string> Rows(const QListWidget* list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString());
        return rows;
    }
    static std::vector<std::string> Rows(const ChannelListView* list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->RowText(i).toStdString());
        return rows;
    }
    // Plan files are read and written by jobs: the page shows the result once the job reported.
    void WaitForPlanFiles() const {
        ASSERT_TRUE(WaitUntil([this] { return !m_page->IsWorking(); }, kEventBoundMs));
    }

    ChannelPlanEditorPage* m_page = nullptr;
};
