#pragma once
// The tab control of the Advanced-utilities window: four pages in tab order (channel plans,
// datalogger, monitor, terminal), children of the window and laid over the tab's display area.
// A switch is refused, or questioned, while a page's job runs or plans are unsaved.
#include <QTabBar>

#include <array>
#include <functional>

class Ctab : public QTabBar {
    Q_OBJECT
public:
    static constexpr int kPageCount = 4;
    enum Page { PlanEditorPage = 0, DataloggerPage = 1, MonitorPage = 2, TerminalPage = 3 };

    explicit Ctab(QWidget* window);

    // The pages in tab order and the area of the window they cover.
    void SetPages(const std::array<QWidget*, kPageCount>& pages, const QRect& displayArea);
    // The number of rows of the editor's plan list, read by the unsaved-plans guard.
    void SetPlanRowCount(std::function<int()> planRows) { m_planRows = std::move(planRows); }
    QWidget* PageAt(int index) const { return m_pages.at(static_cast<size_t>(index)); }

    // Removes and re-inserts the four tab texts, keeping the selected tab.
    void RelabelTabs();
    // Shows the page of the selected tab over the display area and hides the others; the page
    // shown gets a show event each time.
    void ShowSelectedPage();
    // The user picked a tab: the guard decides whether the switch goes on.
    void OnTcnSelchange(int index);
    void NotifyDataLoggerPage() { emit DataLoggerPageNotified(); }

signals:
    // The window is hidden: the datalogger page lets go of what it shows.
    void DataLoggerPageNotified();
    // A switch went through to this tab.
    void PageSwitched(int index);

private:
    // Selects a tab without running the guard again.
    void SelectQuietly(int index);

    std::array<QWidget*, kPageCount> m_pages{};
    QRect m_displayArea;
    std::function<int()> m_planRows;
};
