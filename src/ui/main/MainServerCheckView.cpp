/*
 * Carries the server checks' wishes to the main window from the thread they run on. Each method
 * packs what it needs by value into a closure, and OnWindow posts that to the GUI thread, where
 * the window's members may be touched. BlinkUpToDate and RestoreStatusLine belong together: the
 * first changes the status line's style and starts a blinker on it, the second undoes both.
 */
#include "ui/main/MainServerCheckView.h"

#include "ui/main/BrantixGui.h"
#include "ui/main/Velmora30Dlg.h"
#include "ui/main/WindowDirectory.h"
#include "ui/update/TextBlinker.h"
#include "ui/widgets/GuiThread.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

namespace {

const char* const kUpToDateStyle =
    "color: rgb(255,0,0); background: rgb(192,192,192); font: bold 18px Arial;";
const char* const kStatusStyle =
    "color: rgb(0,0,255); background: rgb(192,192,192); font: bold 16px Arial;";

} // namespace

void CMainServerCheckView::OnWindow(std::function<void(CVelmora30Dlg&)> work) {
    // The closure shares ownership of the view, so the view must itself be held by a shared_ptr.
    // The window pointer is tested when the work runs, not when it is posted, since Detach may
    // come in between.
    PostToGui(QCoreApplication::instance(), [view = shared_from_this(), work = std::move(work)] {
        if (view->m_window)
            work(*view->m_window);
    });
}

void CMainServerCheckView::EnableCheckControls(bool enable) {
    OnWindow([enable](CVelmora30Dlg& window) {
        for (DetectionControl control :
             {DetectionControl::AutomaticUpdate, DetectionControl::ManualUpdate,
              DetectionControl::Resource, DetectionControl::AdvancedUtilities,
              DetectionControl::Detect, DetectionControl::RunProFile, DetectionControl::PortList})
            window.EnableControl(control, enable);
    });
}

void CMainServerCheckView::StopStatusBlinker() {
    OnWindow([](CVelmora30Dlg& window) { window.StopStatusBlinker(); });
}

void CMainServerCheckView::BlinkUpToDate(const std::string& text, int periodMs, int times) {
    OnWindow([text, periodMs, times](CVelmora30Dlg& window) {
        window.m_statusLine->setStyleSheet(kUpToDateStyle);
        window.m_upToDateBlinker->Start(window.m_statusLine, QString::fromStdString(text), periodMs,
                                        times);
    });
}

void CMainServerCheckView::RestoreStatusLine() {
    OnWindow([](CVelmora30Dlg& window) {
        window.m_upToDateBlinker->Stop();
        window.m_statusLine->setStyleSheet(kStatusStyle);
        window.m_statusLine->clear();
    });
}

void CMainServerCheckView::SetStatusTexts(const std::string& text) {
    // Converted before posting, so the closure owns its text and does not refer to the caller's
    // string.
    OnWindow([text = QString::fromStdString(text)](CVelmora30Dlg& window) {
        window.m_statusText->setText(text);
        if (window.m_brantix)
            window.m_brantix->StatusText()->setText(text);
    });
}

void CMainServerCheckView::ShowAutomaticUpdate() {
    OnWindow([](CVelmora30Dlg& window) {
        ResetFindingCaptions();
        HandOverTo(&window, "Automatic");
    });
}
