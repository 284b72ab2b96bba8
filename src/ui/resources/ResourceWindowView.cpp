/*
 * Turns the calls of a job into small closures that run later against the window. Nearly all of
 * them pass through OnWindow, which drops the work if the window has been detached by the time it
 * runs. Arguments are captured by value, since the caller's references may be gone by then. Two
 * calls differ: ChooseFileAttribute waits for its answer, and SetMainStatusText goes to the
 * detection view without touching this window.
 */
#include "ui/resources/ResourceWindowView.h"

#include "core/DetectionView.h"
#include "ui/resources/ResourceDialogs.h"
#include "ui/resources/Resource_Update.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/JobQuestion.h"
#include "ui/widgets/WindowModal.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// The closure holds a shared pointer to the view, so the view lives until the work has run; the
// view must therefore be owned by a shared_ptr. m_window is tested inside the closure, on the
// thread that clears it, and so needs no lock.
void ResourceWindowView::OnWindow(std::function<void(Resource_Update&)> work) {
    PostToGui(QCoreApplication::instance(), [view = shared_from_this(), work = std::move(work)] {
        if (view->m_window)
            work(*view->m_window);
    });
}

void ResourceWindowView::ShowPaneItems(ResourcePane pane, const std::vector<PaneItem>& items) {
    OnWindow([pane, items](Resource_Update& window) { window.ShowItems(pane, items); });
}

void ResourceWindowView::AddPaneItem(ResourcePane pane, const PaneItem& item) {
    OnWindow([pane, item](Resource_Update& window) { window.AddItem(pane, item); });
}

// Deleting a QListWidgetItem also takes it out of its list. Only the first exact match goes: of
// two rows with the same text one remains, and an unknown text changes nothing.
void ResourceWindowView::RemovePaneItem(ResourcePane pane, const std::string& text) {
    OnWindow([pane, text](Resource_Update& window) {
        QListWidget* list = window.PaneList(pane);
        const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
        if (!found.isEmpty())
            delete found.front();
    });
}

void ResourceWindowView::DeselectAll(ResourcePane pane) {
    OnWindow([pane](Resource_Update& window) { window.PaneList(pane)->clearSelection(); });
}

// Scrolls and takes the focus but leaves the selection as it is.
void ResourceWindowView::ShowFirstItem(ResourcePane pane) {
    OnWindow([pane](Resource_Update& window) {
        QListWidget* list = window.PaneList(pane);
        list->scrollToTop();
        list->setFocus();
    });
}

void ResourceWindowView::ShowPaneRoot(ResourcePane pane) {
    OnWindow([pane](Resource_Update& window) { window.ShowRoot(pane); });
}

void ResourceWindowView::SetPathLabel(ResourcePane pane, const std::string& text) {
    OnWindow([pane, text](Resource_Update& window) {
        window.m_pathLabels[static_cast<int>(pane)]->setText(QString::fromStdString(text));
    });
}

void ResourceWindowView::SetMessage(const std::string& text) {
    OnWindow([text](Resource_Update& window) {
        window.m_message->setText(QString::fromStdString(text));
    });
}

void ResourceWindowView::SetMessageVisible(bool visible) {
    OnWindow([visible](Resource_Update& window) { window.m_message->setVisible(visible); });
}

void ResourceWindowView::SetStatus(const std::string& text) {
    OnWindow([text](Resource_Update& window) {
        window.m_status->setText(QString::fromStdString(text));
    });
}

// A maximum of 0 gives the range 0 to 0, which Qt draws as a busy bar without a position.
void ResourceWindowView::SetProgressRange(int maximum) {
    OnWindow([maximum](Resource_Update& window) { window.m_progress->setRange(0, maximum); });
}

void ResourceWindowView::SetProgress(int position) {
    OnWindow([position](Resource_Update& window) { window.m_progress->setValue(position); });
}

void ResourceWindowView::SetTransferControlsEnabled(bool enabled) {
    OnWindow([enabled](Resource_Update& window) { window.SetTransferControlsEnabled(enabled); });
}

void ResourceWindowView::SetExitEnabled(bool enabled) {
    OnWindow([enabled](Resource_Update& window) { window.m_exit->setEnabled(enabled); });
}

// A window waiting to hide after Exit stays disabled whatever its job still reports.
void ResourceWindowView::SetWindowEnabled(bool enabled) {
    // m_hiding is read when the work runs, so an enable posted before Exit but run after it is
    // held back too.
    OnWindow(
        [enabled](Resource_Update& window) { window.setEnabled(enabled && !window.m_hiding); });
}

void ResourceWindowView::SetBlinking(bool on) {
    OnWindow([on](Resource_Update& window) { window.SetBlinking(on); });
}

// Without an answer the send sends nothing.
FileAttribute ResourceWindowView::ChooseFileAttribute() {
    // A plain this is enough here because the caller stays in this call until the answer is back.
    // The window is tested again on the GUI thread, as it may have gone in the meantime.
    return AskOnGuiAndWait(QCoreApplication::instance(), FileAttribute::None, [this] {
        if (!m_window)
            return FileAttribute::None;
        ReadWrite dialog(m_window);
        ExecModalToItsWindow(dialog);
        return dialog.Chosen();
    });
}

void ResourceWindowView::RefreshPc(const std::string& folder, const std::string& displayPath,
                                   const std::string& extension, const std::string& model) {
    OnWindow(
        [=](Resource_Update& window) { window.RefreshPc(folder, displayPath, extension, model); });
}

// Runs directly on the caller's thread and still works after Detach.
void ResourceWindowView::SetMainStatusText(const std::string& text) {
    DetectionView().SetStatusText(text);
    DetectionView().SetAdvancedStatusText(text);
}
