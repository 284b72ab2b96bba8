/*
 * Carries a detection job's calls over to the window's controls on the GUI thread. OnWindow posts
 * a closure and lets the job go on; reading the selected port waits instead, since it has an
 * answer to bring back.
 */
#include "ui/advanced/BrantixDetectionView.h"

#include "ui/main/BrantixGui.h"
#include "ui/widgets/GuiThread.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

void BrantixDetectionView::OnWindow(std::function<void(BrantixGui&)> work) {
    // The closure shares ownership of the view, so it can run after the job has let go; m_window
    // is tested when it runs, not when it is posted.
    PostToGui(QCoreApplication::instance(), [view = shared_from_this(), work = std::move(work)] {
        if (view->m_window)
            work(*view->m_window);
    });
}

void BrantixDetectionView::SetPortList(const std::vector<std::string>& entries) {
    OnWindow([entries](BrantixGui& window) {
        for (QComboBox* combo : window.BothPortCombos()) {
            combo->clear();
            for (const std::string& entry : entries)
                combo->addItem(Q(entry));
        }
    });
}

void BrantixDetectionView::SelectPortListEntry(const std::string& entry) {
    OnWindow([entry](BrantixGui& window) {
        // An entry not in the list gives -1, which leaves the combo with nothing selected.
        for (QComboBox* combo : window.BothPortCombos())
            combo->setCurrentIndex(combo->findText(Q(entry)));
    });
}

std::string BrantixDetectionView::SelectedPortListEntry() {
    std::string selected;
    // Capturing by reference relies on the wait; a detached view yields an empty string.
    RunOnGuiAndWait(QCoreApplication::instance(), [&] {
        if (m_window)
            selected = m_window->PortCombo()->currentText().toStdString();
    });
    return selected;
}

void BrantixDetectionView::SetStatusText(const std::string& text) {
    OnWindow([text](BrantixGui& window) {
        if (QLabel* label = window.MainStatusText())
            label->setText(Q(text));
    });
}

void BrantixDetectionView::SetAdvancedStatusText(const std::string& text) {
    OnWindow([text](BrantixGui& window) { window.StatusText()->setText(Q(text)); });
}

void BrantixDetectionView::EnablePlanTransferButtons(bool enable) {
    OnWindow([enable](BrantixGui& window) { window.EnablePlanTransferButtons(enable); });
}

void BrantixDetectionView::DetectionEnded() {
    OnWindow([](BrantixGui& window) { window.OnDetectionEnded(); });
}
