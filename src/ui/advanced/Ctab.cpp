/*
 * Lets the tab bar change first and judges the change afterwards. An unblocked change of the
 * current tab runs OnTcnSelchange, which either puts the selection back with signals blocked,
 * leaving the pages as they were, or shows the new page, logs the switch and emits PageSwitched.
 * SetPages has to come first, as there is no page to show until then.
 */
#include "ui/advanced/Ctab.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "plans/UnsavedPlans.h"
#include "ui/reports/ReportWriteJob.h"
#include "ui/widgets/UiText.h"

#include <QSignalBlocker>

namespace {

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

constexpr TextId kTabTexts[Ctab::kPageCount] = {TextId::ChannelPlansTab, TextId::DataloggerTab,
                                                TextId::MonitorTab, TextId::TerminalTab};
constexpr const char* kSwitchLogLines[Ctab::kPageCount] = {
    "Channel Plan editor invoked", "Datalogger invoked", "Monitor invoked", "Terminal invoked"};

} // namespace

Ctab::Ctab(QWidget* window) : QTabBar(window) {
    setObjectName("AdvTabs");
    setDrawBase(false);
    for (TextId text : kTabTexts)
        addTab(UiText(text));
    // Connected last: adding the first tab already emits currentChanged, which would run the guard
    // before any page is set.
    connect(this, &QTabBar::currentChanged, this, &Ctab::OnTcnSelchange);
}

void Ctab::SetPages(const std::array<QWidget*, kPageCount>& pages, const QRect& displayArea) {
    m_pages = pages;
    m_displayArea = displayArea;
}

void Ctab::RelabelTabs() {
    const QSignalBlocker quiet(this);
    const int selected = currentIndex();
    while (count() > 0)
        removeTab(0);
    for (TextId text : kTabTexts)
        addTab(UiText(text));
    setCurrentIndex(selected);
}

void Ctab::ShowSelectedPage() {
    // With no tab selected the index is -1, which PageAt would turn into an out-of-range throw.
    QWidget* selected = currentIndex() >= 0 ? PageAt(currentIndex()) : nullptr;
    for (QWidget* page : m_pages) {
        if (!page)
            continue;
        page->setGeometry(m_displayArea);
        page->raise();
        // The selected page is hidden too, so that show() below gives it a fresh show event.
        page->hide();
    }
    if (selected)
        selected->show();
}

void Ctab::SelectQuietly(int index) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

void Ctab::OnTcnSelchange(int index) {
    // The first match wins: with the terminal connected and the monitor running, a click on tab 0
    // ends on tab 3.
    if (g_bTerminalConnected) {
        ShowError(TextId::TerminalConnectedStopFirst);
        SelectQuietly(TerminalPage);
        return;
    }
    if (g_bMonitorRunning) {
        ShowError(TextId::MonitorRunningStopFirst);
        SelectQuietly(MonitorPage);
        return;
    }
    if (g_bPlanTransferBusy) {
        SelectQuietly(PlanEditorPage);
        return;
    }
    if (g_bDataloggerBusy || ReportRuns::Instance().AnyRunning()) {
        SelectQuietly(DataloggerPage);
        return;
    }
    if (g_bPlanModified) {
        const bool listed = m_planRows && m_planRows() > 0;
        if (listed && UserKeepsUnsavedPlans()) {
            SelectQuietly(PlanEditorPage);
            return;
        }
        // Cleared so that the next switch does not ask again about the same changes.
        g_bPlanModified = false;
    }
    ShowSelectedPage();
    if (index >= 0 && index < kPageCount)
        WriteLog(kSwitchLogLines[index]);
    emit PageSwitched(index);
}
