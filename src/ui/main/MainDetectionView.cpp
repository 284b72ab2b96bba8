#include "ui/main/MainDetectionView.h"

#include "ui/main/BrantixGui.h"
#include "ui/main/Velmora30Dlg.h"
#include "ui/main/WindowDirectory.h"
#include "ui/widgets/GuiThread.h"

#include <QComboBox>
#include <QLabel>

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

void CMainDetectionView::SetPortList(const std::vector<std::string>& entries) {
    PostToGui(&m_window, [this, entries] {
        m_window.m_portCombo->clear();
        for (const std::string& entry : entries)
            m_window.m_portCombo->addItem(Q(entry));
    });
}

void CMainDetectionView::SelectPortListEntry(const std::string& entry) {
    PostToGui(&m_window, [this, entry] {
        m_window.m_portCombo->setCurrentIndex(m_window.m_portCombo->findText(Q(entry)));
    });
}

std::string CMainDetectionView::SelectedPortListEntry() {
    std::string selected;
    RunOnGuiAndWait(&m_window,
                    [&] { selected = m_window.m_portCombo->currentText().toStdString(); });
    return selected;
}

void CMainDetectionView::EnableControl(DetectionControl control, bool enable) {
    PostToGui(&m_window, [this, control, enable] { m_window.EnableControl(control, enable); });
}

void CMainDetectionView::ShowIdentityFields(const IdentityFields& fields) {
    PostToGui(&m_window, [this, fields] { m_window.SetIdentityFields(fields); });
}

void CMainDetectionView::ClearIdentityFields() {
    PostToGui(&m_window, [this] { m_window.SetIdentityFields({}); });
}

void CMainDetectionView::SetStatusText(const std::string& text) {
    PostToGui(&m_window, [this, text] { m_window.m_statusText->setText(Q(text)); });
}

void CMainDetectionView::SetAdvancedStatusText(const std::string& text) {
    PostToGui(&m_window, [this, text] { m_window.m_brantix->StatusText()->setText(Q(text)); });
}

void CMainDetectionView::StopStatusBlinker() {
    PostToGui(&m_window, [this] { m_window.StopStatusBlinker(); });
}

void CMainDetectionView::ClearStatusLine() {
    PostToGui(&m_window, [this] { m_window.m_statusLine->clear(); });
}

void CMainDetectionView::SetScanning(bool scanning) {
    PostToGui(&m_window, [this, scanning] {
        m_window.m_bScanning = scanning;
        m_window.RefreshTrayTip();
    });
}

void CMainDetectionView::ShowBootModeWindow() {
    PostToGui(&m_window, [this] { HandOverTo(&m_window, "Boot"); });
}

void CMainDetectionView::RestartPortScan() {
    PostToGui(&m_window, [this] { m_window.RestartPortScan(); });
}
