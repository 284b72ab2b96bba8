#pragma once
// The resource window ("Resource"): the FTP server, the PC store and the instrument side by side.
// Files move by five buttons or by dragging items between panes; each road is a job of its own
// slot, reaching the window through its IResourceView. The window holds no transfer logic.
#include "resources/EquipmentListing.h"
#include "resources/PcPane.h"
#include "resources/PreTransferCheck.h"
#include "resources/ServerJobs.h"
#include "ui/widgets/JobSlot.h"

#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class ResourceWindowView;
struct ReturnMarks;

// A pane that starts drags naming itself and takes drops from the other panes.
class ResourcePaneList : public QListWidget {
    Q_OBJECT
public:
    ResourcePaneList(ResourcePane pane, QWidget* parent);
    ResourcePane Pane() const { return m_pane; }
    // What a drag from this pane carries: the private type naming the pane.
    QMimeData* DragData() const;

signals:
    void DroppedFrom(ResourcePane source);

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ResourcePane m_pane;
};

// The pictures of the pane items (computer, folder, file and the three instrument models).
QIcon PaneIconImage(PaneIcon icon);
// The drag picture: the selected rows that are in view, each where it stands, in the smallest
// rectangle that holds them (PaneDragArea, in viewport coordinates); null when none is in view.
QRect PaneDragArea(const QListWidget& list);
QPixmap PaneDragPixmap(QListWidget& list);

// The road a drop starts: server on PC, PC on instrument, instrument on PC; nothing otherwise.
enum class DropRoad { None, ServerToPc, PcToEquipment, EquipmentToPc };
DropRoad RoadForDrop(ResourcePane source, ResourcePane target);

class Resource_Update : public QWidget {
    Q_OBJECT
public:
    Resource_Update(QWidget* mainWindow, ReturnMarks& marks, FirmwareServletQuery servletQuery);
    ~Resource_Update() override;

    // A road or listing job runs (the main window's exit counts it as busy).
    bool IsBusy() const;
    // Asks every job to stop (the main window's exit).
    void StopJobs();

    ResourcePaneList* PaneList(ResourcePane pane) const;
    QPushButton* ExitButton() const { return m_exit; }
    QPushButton* Button(int index) const; // 0 server to PC ... 4 delete from equipment
    QPushButton* OpenBrowseButton() const { return m_openBrowse; }
    QLabel* MessageLabel() const { return m_message; }
    QLabel* StatusLine() const { return m_status; }
    QProgressBar* ProgressBar() const { return m_progress; }
    const PcPaneState& PcState() const { return m_pc; }
    bool IsBlinking() const { return m_blinker.isActive(); }
    // The view the window's jobs report to.
    IResourceView& JobView() const;

    void OnServerToPc();
    void OnPcToEquipment();
    void OnDeleteFromPc();
    void OnEquipmentToPc();
    void OnDeleteFromEquipment();
    void OnOpenBrowse();
    void OnOptions();
    void OnClose();
    void OnDblClkServerList(const QString& text);
    void OnDblClkPcList(const QString& text);
    void OnDblClkEquipmentList(const QString& text);
    void OnDrop(ResourcePane source, ResourcePane target);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ResourceWindowView;

    void BuildControls();
    void ApplyTexts();
    void ResetPanes();
    void ShowRoot(ResourcePane pane);
    void ShowItems(ResourcePane pane, const std::vector<PaneItem>& items);
    void AddItem(ResourcePane pane, const PaneItem& item);
    void SetTransferControlsEnabled(bool enabled);
    void SetBlinking(bool on);
    void RefreshPc(const std::string& folder, const std::string& displayPath,
                   const std::string& extension, const std::string& model);
    std::vector<std::string> SelectedTexts(ResourcePane pane) const;
    std::vector<PaneItem> SelectedItems(ResourcePane pane) const;
    ResourceJobContext Context() const;
    void StartServerToPcThread(std::vector<std::string> names);
    void HideAfterRoads();
    void FinishHide();
    // A road that ended with an error: the controls it had taken come back, the given panes
    // return to their roots, and one box says so (the road's own when it has one).
    void EndFailedRoad(const Job& job, JobOutcome outcome, std::vector<ResourcePane> roots,
                       std::optional<TextId> equipmentBox = std::nullopt);

    ReturnMarks& m_marks;
    std::shared_ptr<ResourceWindowView> m_view;
    std::shared_ptr<ResourceActivity> m_activity;
    ServerPaneState m_server;
    FirmwareServletQuery m_servletQuery;
    PcPaneState m_pc;
    EquipmentPaneState m_equipment;

    ResourcePaneList* m_panes[3] = {};
    QLabel* m_pathLabels[3] = {};
    QLabel* m_titles[3] = {};
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_buttons[5] = {};
    QPushButton* m_openBrowse = nullptr;
    QPushButton* m_exit = nullptr;
    QTimer m_blinker;
    bool m_blinkOn = false;
    bool m_hiding = false;

    JobSlot m_serverSlot{this};
    JobSlot m_sendSlot{this};
    JobSlot m_receiveSlot{this};
    JobSlot m_deleteSlot{this};
    JobSlot m_browseSlot{this};
};
