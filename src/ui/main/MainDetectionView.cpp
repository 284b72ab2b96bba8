/*
 * Lets detection jobs change the main window from their own threads. Nearly all calls pack their
 * arguments into a closure that OnWindow posts to the GUI thread and return at once; only reading
 * the selected port waits for an answer. Whether the window still exists is tested on the GUI
 * thread when the work runs, so calls that come too late do nothing.
 */
#include "ui/main/MainDetectionView.h"

#include "ui/main/BrantixGui.h"
#include "ui/main/Velmora30Dlg.h"
#include "ui/main/WindowDirectory.h"
#include "ui/widgets/GuiThread.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

void CMainDetectionView::OnWindow(std::function<void(CVelmora30Dlg&)> work) {
    // Posted to the application, which outlives the window. The captured shared pointer keeps the
    // view alive until the work has run, so the view must itself be owned by a shared pointer.
    PostToGui(QCoreApplication::instance(), [view = shared_from_this(), work = std::move(work)] {
        if (view->m_window)
            work(*view->m_window);
    });
}

void CMainDetectionView::SetPortList(const std::vector<std::string>& entries) {
    // The entries are copied, because the caller's vector may be gone when the posted work runs.
    OnWindow([entries](CVelmora30Dlg& window) {
        window.m_portCombo->clear();
        for (const std::string& entry : entries)
            window.m_portCombo->addItem(Q(entry));
    });
}

void CMainDetectionView::SelectPortListEntry(const std::string& entry) {
    OnWindow([entry](CVelmora30Dlg& window) {
        // An entry that isn't in the list gives -1 and clears the selection.
        window.m_portCombo->setCurrentIndex(window.m_portCombo->findText(Q(entry)));
    });
}

std::string CMainDetectionView::SelectedPortListEntry() {
    std::string selected;
    // Capturing by reference is possible here since the caller waits; with the window gone the
    // result stays empty.
    RunOnGuiAndWait(QCoreApplication::instance(), [&] {
        if (m_window)
            selected = m_window->m_portCombo->currentText().toStdString();
    });
    return selected;
}

void CMainDetectionView::EnableControl(DetectionControl control, bool enable) {
    OnWindow([control, enable](CVelmora30Dlg& window) { window.EnableControl(control, enable); });
}

void CMainDetectionView::ShowIdentityFields(const IdentityFields& fields) {
    OnWindow([fields](CVelmora30Dlg& window) { window.SetIdentityFields(fields); });
}

void CMainDetectionView::ClearIdentityFields() {
    OnWindow([](CVelmora30Dlg& window) { window.SetIdentityFields({}); });
}

void CMainDetectionView::SetStatusText(const std::string& text) {
    OnWindow([text](CVelmora30Dlg& window) { window.m_statusText->setText(Q(text)); });
}

void CMainDetectionView::SetAdvancedStatusText(const std::string& text) {
    // This text belongs to the Advanced-utilities window, reached through the main window.
    OnWindow([text](CVelmora30Dlg& window) { window.m_brantix->StatusText()->setText(Q(text)); });
}

void CMainDetectionView::StopStatusBlinker() {
    OnWindow([](CVelmora30Dlg& window) { window.StopStatusBlinker(); });
}

void CMainDetectionView::ClearStatusLine() {
    OnWindow([](CVelmora30Dlg& window) { window.m_statusLine->clear(); });
}

void CMainDetectionView::SetScanning(bool scanning) {
    OnWindow([scanning](CVelmora30Dlg& window) {
        // The flag is set before the tray tip is refreshed, and on the GUI thread like the
        // window's other state.
        window.m_bScanning = scanning;
        window.RefreshTrayTip();
    });
}

void CMainDetectionView::ShowBootModeWindow() {
    // Posted like the rest, so the job goes on without waiting for the change of windows.
    OnWindow([](CVelmora30Dlg& window) { HandOverTo(&window, "Boot"); });
}

void CMainDetectionView::RestartPortScan() {
    OnWindow([](CVelmora30Dlg& window) { window.RestartPortScan(); });
}
