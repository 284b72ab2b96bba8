/*
 * Shows the server, the PC and the equipment as three lists and moves files between them. Buttons
 * and drops lead to the same handlers, which make a job from the selection and the pane states and
 * start it in one of five slots; deletion on the PC runs at once instead. Jobs draw through
 * m_view, and their end comes back to a callback here, where failures go through EndFailedRoad.
 * The states m_server, m_pc and m_equipment must change together with the lists they describe.
 * Closing waits for running jobs before it hands over to another window.
 */
#include "ui/resources/Resource_Update.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobFailure.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "link/LinkTiming.h"
#include "plans/PlanFileCodec.h"
#include "reports/DataloggerContent.h"
#include "resources/EquipmentJobs.h"
#include "resources/EquipmentToPcJob.h"
#include "resources/PcToEquipmentJob.h"
#include "resources/ResourceLink.h"
#include "resources/ResourceStore.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/ReturnMarks.h"
#include "ui/main/WindowDirectory.h"
#include "ui/resources/ResourceDialogs.h"
#include "ui/resources/ResourceWindowView.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/WindowModal.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A type of our own, so that drags of files or text from elsewhere are not taken for pane rows.
constexpr const char* kPaneMime = "application/x-velmora3-resource-pane";
// The data kept behind each row. AddItem writes these roles and SelectedItems reads them back, so
// a new field needs both.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kSizeRole = Qt::UserRole + 2;
constexpr int kFolderRole = Qt::UserRole + 3;
constexpr int kBlinkMs = 500;

// A 16 by 16 picture drawn on a transparent ground.
template <typename Draw> QIcon DrawnIcon(Draw draw) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    // The painter must let go of the pixmap before the icon copies it.
    painter.end();
    return QIcon(pixmap);
}

// An instrument: a case with a screen, its colour telling the model apart.
QIcon InstrumentIcon(QColor body) {
    return DrawnIcon([body](QPainter& painter) {
        painter.setPen(Qt::black);
        painter.setBrush(body);
        // With a one pixel pen drawRect covers one pixel more than the given size: this case takes
        // columns 1 to 14 and rows 2 to 13 of the 16 by 16 picture.
        painter.drawRect(1, 2, 13, 11);
        painter.setBrush(QColor(200, 230, 255));
        painter.drawRect(3, 4, 6, 5);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(12, 6), 1, 1);
        painter.drawEllipse(QPoint(12, 10), 1, 1);
    });
}

QIcon BuildPaneIcon(PaneIcon icon) {
    switch (icon) {
    case PaneIcon::Root: // a computer
        return DrawnIcon([](QPainter& painter) {
            painter.setPen(Qt::black);
            painter.setBrush(QColor(190, 190, 190));
            painter.drawRect(1, 1, 13, 9);
            painter.setBrush(QColor(40, 90, 200));
            painter.drawRect(3, 3, 9, 5);
            painter.setBrush(QColor(190, 190, 190));
            painter.drawRect(4, 12, 7, 2);
        });
    case PaneIcon::Folder:
        return DrawnIcon([](QPainter& painter) {
            painter.setPen(QColor(150, 110, 0));
            painter.setBrush(QColor(250, 210, 80));
            painter.drawRect(1, 3, 6, 2);
            painter.drawRect(1, 5, 13, 8);
        });
    case PaneIcon::File:
        return DrawnIcon([](QPainter& painter) {
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            painter.drawRect(3, 1, 9, 13);
            painter.setPen(QColor(120, 120, 120));
            // y takes 4, 6, 8 and 10, which gives four lines of writing on the page.
            for (int y = 4; y <= 11; y += 2)
                painter.drawLine(5, y, 10, y);
        });
    case PaneIcon::VardexII:
        return InstrumentIcon(QColor(0, 150, 70));
    case PaneIcon::Vardex:
        return InstrumentIcon(QColor(230, 120, 0));
    case PaneIcon::VardexHD:
        return InstrumentIcon(QColor(60, 60, 200));
    }
    // Reached only by a value outside the cases above; the row then has an empty icon.
    return {};
}

// Red text for an enabled button; a disabled one keeps the grey of its disabled look.
void PaintTextRedWhileEnabled(QPushButton& button) {
    QPalette palette = button.palette();
    // Both groups are needed: with Active alone the text would lose its red when the window loses
    // the focus.
    palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::red);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::red);
    button.setPalette(palette);
}

QLabel* Label(QWidget* parent, const char* style) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(style);
    return label;
}

} // namespace

// Drawn afresh for each item: a kept QIcon would outlive the application at exit.
QIcon PaneIconImage(PaneIcon icon) {
    return BuildPaneIcon(icon);
}

// The smallest rectangle, in viewport coordinates, around the visible parts of the selected rows.
// Rows of 20 pixels at y 0 and y 60 give a height of 80, the gap included. It is empty when no
// selected row is in view.
QRect PaneDragArea(const QListWidget& list) {
    QRect area;
    for (const QListWidgetItem* item : list.selectedItems())
        area = area.united(list.visualItemRect(item).intersected(list.viewport()->rect()));
    return area;
}

// Copies each visible selected row to its place within the drag area; unselected rows between them
// stay transparent. An empty area gives a null pixmap, which startDrag takes as nothing to drag.
QPixmap PaneDragPixmap(QListWidget& list) {
    const QRect area = PaneDragArea(list);
    if (area.isEmpty())
        return {};
    std::vector<QRect> rects;
    for (const QListWidgetItem* item : list.selectedItems()) {
        const QRect rect = list.visualItemRect(item).intersected(list.viewport()->rect());
        if (!rect.isEmpty())
            rects.push_back(rect);
    }
    QPixmap pixmap(area.size());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Positions become relative to the area: a row at y 60 in an area that starts at y 20 is drawn
    // at y 40.
    for (const QRect& rect : rects)
        painter.drawPixmap(rect.topLeft() - area.topLeft(), list.viewport()->grab(rect));
    return pixmap;
}

// Only three directions exist. A drop on the source pane itself, on the server, or from the server
// straight to the equipment gives None.
DropRoad RoadForDrop(ResourcePane source, ResourcePane target) {
    if (source == ResourcePane::Server && target == ResourcePane::Pc)
        return DropRoad::ServerToPc;
    if (source == ResourcePane::Pc && target == ResourcePane::Equipment)
        return DropRoad::PcToEquipment;
    if (source == ResourcePane::Equipment && target == ResourcePane::Pc)
        return DropRoad::EquipmentToPc;
    return DropRoad::None;
}

ResourcePaneList::ResourcePaneList(ResourcePane pane, QWidget* parent)
    : QListWidget(parent), m_pane(pane) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
}

// Carries just the number of the source pane. The rows are not in the drag; the handler started by
// the drop reads them from the selection of the source list. The caller takes ownership of the
// returned object.
QMimeData* ResourcePaneList::DragData() const {
    auto* mime = new QMimeData;
    mime->setData(kPaneMime, QByteArray::number(static_cast<int>(m_pane)));
    return mime;
}

// The drag shows the selected rows that are in view, where they stand, held at the cursor.
void ResourcePaneList::startDrag(Qt::DropActions) {
    const QPixmap pixmap = PaneDragPixmap(*this);
    if (pixmap.isNull())
        return;
    // Made on the heap with a parent, as Qt requires, so that Qt can clean it up after the drag;
    // it also takes over the mime data.
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData());
    drag->setPixmap(pixmap);
    // The cursor's place within the pixmap: with the cursor at (50, 70) and the area starting at
    // (0, 60) the hot spot is (50, 10), so the picture does not jump.
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - PaneDragArea(*this).topLeft());
    drag->exec(Qt::CopyAction);
}

// The base handler is not called, because it looks for the item model's own format, which DragData
// does not supply. The move handler repeats the test since Qt asks again while the drag moves.
void ResourcePaneList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kPaneMime))
        event->acceptProposedAction();
}

void ResourcePaneList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(kPaneMime))
        event->acceptProposedAction();
}

// Leaves out the base class, which would try to insert rows itself. The list only reports the
// source pane; the window decides what the drop does.
void ResourcePaneList::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(kPaneMime))
        return;
    event->acceptProposedAction();
    emit DroppedFrom(static_cast<ResourcePane>(event->mimeData()->data(kPaneMime).toInt()));
}

// The view receives the address of a window still under construction, which it only stores.
// BuildControls has to come before ResetPanes, which uses the widgets made there.
Resource_Update::Resource_Update(QWidget* mainWindow, ReturnMarks& marks,
                                 FirmwareServletQuery servletQuery)
    : QWidget(mainWindow, Qt::Window), m_marks(marks),
      m_view(std::make_shared<ResourceWindowView>(*this)),
      m_activity(std::make_shared<ResourceActivity>()), m_servletQuery(std::move(servletQuery)) {
    setObjectName("Resource");
    setWindowTitle("Resource");
    setWindowIcon(QIcon(":/velmora3/icon.png"));
    BuildControls();
    m_blinker.setInterval(kBlinkMs);
    // Each tick switches between the text and an empty label, so at 500 ms a full blink lasts one
    // second. A status set by a job while this runs is replaced at the next tick.
    connect(&m_blinker, &QTimer::timeout, this, [this] {
        m_blinkOn = !m_blinkOn;
        m_status->setText(m_blinkOn ? UiText(TextId::DetectingEquipment) : QString());
    });
    ResetPanes();
}

// Posted work can keep the view alive longer than the window; once detached, that work does
// nothing.
Resource_Update::~Resource_Update() {
    m_view->Detach();
}

void Resource_Update::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    menu->addAction(UiText(TextId::Options), this, &Resource_Update::OnOptions);
    menu->addAction(UiText(TextId::Help), this, [] { BrantixGui::OnHelpManual(); });
    layout->setMenuBar(menu);
    m_title = Label(this, "color: rgb(0,0,255); font: bold 22px Arial;");
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);
    auto* grid = new QGridLayout;
    // The index doubles as the ResourcePane value. Handlers below also use path labels 0, 1 and 2
    // directly for server, PC and equipment, so the order must hold.
    for (int i = 0; i < 3; ++i) {
        m_titles[i] =
            Label(this, "color: black; background: rgb(204,204,204); font: bold 16px Arial;");
        m_pathLabels[i] = Label(this, "background: rgb(204,204,204); font: bold 12px Arial;");
        m_panes[i] = new ResourcePaneList(static_cast<ResourcePane>(i), this);
        m_panes[i]->setToolTip(UiText(TextId::ResourcePaneTip));
        grid->addWidget(m_titles[i], 0, i);
        grid->addWidget(m_pathLabels[i], 1, i);
        grid->addWidget(m_panes[i], 2, i);
        const auto pane = static_cast<ResourcePane>(i);
        connect(m_panes[i], &QListWidget::itemDoubleClicked, this,
                [this, pane](QListWidgetItem* item) {
                    const QString text = item->text();
                    if (pane == ResourcePane::Server)
                        OnDblClkServerList(text);
                    else if (pane == ResourcePane::Pc)
                        OnDblClkPcList(text);
                    else
                        OnDblClkEquipmentList(text);
                });
        connect(m_panes[i], &ResourcePaneList::DroppedFrom, this,
                [this, pane](ResourcePane source) { OnDrop(source, pane); });
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    // The place in this table is the index in m_buttons, and ApplyTexts labels the buttons in the
    // same order; change both together. The flag marks the two deletions, whose text is red.
    const std::pair<void (Resource_Update::*)(), bool> actions[] = {
        {&Resource_Update::OnServerToPc, false},
        {&Resource_Update::OnPcToEquipment, false},
        {&Resource_Update::OnDeleteFromPc, true},
        {&Resource_Update::OnEquipmentToPc, false},
        {&Resource_Update::OnDeleteFromEquipment, true}};
    for (int i = 0; i < 5; ++i) {
        auto* button = new ThemeButton(this);
        button->SetSkin("Tahoma", 1);
        if (actions[i].second)
            PaintTextRedWhileEnabled(*button);
        connect(button, &QPushButton::clicked, this, actions[i].first);
        buttons->addWidget(button);
        m_buttons[i] = button;
    }
    m_openBrowse = new ThemeButton(this);
    connect(m_openBrowse, &QPushButton::clicked, this, &Resource_Update::OnOpenBrowse);
    m_exit = new ThemeButton(this);
    m_exit->setToolTip(UiText(TextId::ResourceExitTip));
    connect(m_exit, &QPushButton::clicked, this, &Resource_Update::OnClose);
    buttons->addWidget(m_openBrowse);
    buttons->addWidget(m_exit);
    layout->addLayout(buttons);
    m_message = Label(this, "color: rgb(22,7,222); font: 14px Arial;");
    m_progress = new QProgressBar(this);
    m_progress->setStyleSheet("QProgressBar { background: yellow; }");
    m_status = Label(this, "background: rgb(204,204,204); font: bold 14px Arial;");
    layout->addWidget(m_message);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    ApplyTexts();
}

// Run again on each show, so the texts are looked up afresh. The exit button is missing here
// because its text depends on the state and is set by SetTransferControlsEnabled.
void Resource_Update::ApplyTexts() {
    m_title->setText(UiText(TextId::ResourceTransferTitle));
    const TextId titles[] = {TextId::ServerTitle, TextId::PcTitle, TextId::EquipmentTitle};
    for (int i = 0; i < 3; ++i)
        m_titles[i]->setText(UiText(titles[i]));
    const TextId buttons[] = {TextId::ServerToPc, TextId::PcToEquipment, TextId::DeleteFromPc,
                              TextId::EquipmentToPc, TextId::DeleteFromEquipment};
    for (int i = 0; i < 5; ++i)
        m_buttons[i]->setText(UiText(buttons[i]));
    m_openBrowse->setText(UiText(TextId::OpenBrowse));
}

ResourcePaneList* Resource_Update::PaneList(ResourcePane pane) const {
    return m_panes[static_cast<int>(pane)];
}

// The index runs from 0 to 4 in the order of the table in BuildControls and is not checked.
QPushButton* Resource_Update::Button(int index) const {
    return m_buttons[index];
}

// OnClose and HideAfterRoads rely on this, so a new slot has to be added both here and in
// StopJobs.
bool Resource_Update::IsBusy() const {
    return m_serverSlot.IsRunning() || m_sendSlot.IsRunning() || m_receiveSlot.IsRunning() ||
           m_deleteSlot.IsRunning() || m_browseSlot.IsRunning();
}

// Each job's stop is its one stop; the flags it raised follow it.
void Resource_Update::StopJobs() {
    for (const JobSlot* slot :
         {&m_serverSlot, &m_sendSlot, &m_receiveSlot, &m_deleteSlot, &m_browseSlot})
        slot->RequestStop();
}

// Jobs get the same view and activity objects that the window uses, so flags changed in the
// activity by either side are seen by the other.
ResourceJobContext Resource_Update::Context() const {
    return {m_view, m_activity, m_servletQuery, {PlanImageProblem, DataloggerContentProblem}};
}

void Resource_Update::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setWindowTitle(UiText(TextId::ResourceTransferTitle));
    ResetPanes();
    ApplyTexts();
}

void Resource_Update::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ResetPanes();
}

// The event is always refused, so the close box takes the same path as the exit button and the
// window stays until FinishHide.
void Resource_Update::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnClose();
}

// Restores the starting state on construction and on every show and hide, so that no listing or
// flag of an earlier visit is carried into the next one.
void Resource_Update::ResetPanes() {
    for (ResourcePane pane : {ResourcePane::Server, ResourcePane::Pc, ResourcePane::Equipment})
        ShowRoot(pane);
    m_pc = {};
    m_equipment = {};
    m_server.serverPath.clear();
    // ShowRoot does not touch this flag, so it is cleared separately.
    m_server.modelListShown = false;
    m_activity->bootMode = false;
    m_activity->listingRunning = false;
    m_progress->setValue(0);
    m_status->clear();
    m_message->setText(UiText(TextId::ResourceIdle));
    SetTransferControlsEnabled(true);
    m_exit->setEnabled(true);
}

// Puts the list, the path label and the state of one pane back to the start together. If the state
// still named a folder, the next double click would be resolved against a place the user no longer
// sees.
void Resource_Update::ShowRoot(ResourcePane pane) {
    const PaneItem root = PaneRootItem(pane);
    ShowItems(pane, {root});
    m_pathLabels[static_cast<int>(pane)]->clear();
    if (pane == ResourcePane::Pc)
        m_pc = {};
    if (pane == ResourcePane::Equipment)
        m_equipment = {};
    if (pane == ResourcePane::Server)
        m_server.serverPath.clear();
    m_progress->setValue(0);
    m_message->setText(UiText(TextId::ResourceIdle));
}

void Resource_Update::ShowItems(ResourcePane pane, const std::vector<PaneItem>& items) {
    PaneList(pane)->clear();
    for (const PaneItem& item : items)
        AddItem(pane, item);
}

// Passing the list to the constructor appends the row and gives the list ownership of it. The size
// is stored as an unsigned 64 bit value to match toULongLong in SelectedItems.
void Resource_Update::AddItem(ResourcePane pane, const PaneItem& item) {
    auto* added = new QListWidgetItem(PaneIconImage(item.icon), QString::fromStdString(item.text),
                                      PaneList(pane));
    added->setData(kCodeRole, QString::fromStdString(item.code));
    added->setData(kIndexRole, item.listIndex);
    added->setData(kSizeRole, QVariant::fromValue<qulonglong>(item.size));
    added->setData(kFolderRole, item.isFolder);
}

// The exit button itself stays untouched except for its text: while the controls are off it offers
// to stop the operation, and OnClose handles both meanings.
void Resource_Update::SetTransferControlsEnabled(bool enabled) {
    for (QPushButton* button : m_buttons)
        button->setEnabled(enabled);
    m_openBrowse->setEnabled(enabled);
    for (ResourcePaneList* pane : m_panes)
        pane->setEnabled(enabled);
    m_exit->setText(UiText(enabled ? TextId::Exit : TextId::StopOperation));
}

// Switching off leaves the label with whatever the last tick put there, text or nothing, so a
// caller that wants it empty must clear it afterwards, as EndFailedRoad does.
void Resource_Update::SetBlinking(bool on) {
    if (on) {
        m_status->setStyleSheet(
            "color: blue; background: rgb(204,204,204); font: bold 14px Arial;");
        m_blinker.start();
        return;
    }
    m_blinker.stop();
    m_status->setStyleSheet("color: black; background: rgb(204,204,204); font: bold 14px Arial;");
}

std::vector<std::string> Resource_Update::SelectedTexts(ResourcePane pane) const {
    std::vector<std::string> texts;
    for (const PaneItem& item : SelectedItems(pane))
        texts.push_back(item.text);
    return texts;
}

// The selected rows after the first in list order (the first row, "..", is never taken).
std::vector<PaneItem> Resource_Update::SelectedItems(ResourcePane pane) const {
    std::vector<PaneItem> items;
    QListWidget* list = PaneList(pane);
    // At the root the pane's single row is row 0, so the selection counts as empty there even when
    // that row is marked.
    for (int row = 1; row < list->count(); ++row) {
        const QListWidgetItem* entry = list->item(row);
        if (!entry->isSelected())
            continue;
        PaneItem item;
        item.text = entry->text().toStdString();
        item.code = entry->data(kCodeRole).toString().toStdString();
        item.listIndex = entry->data(kIndexRole).toInt();
        item.size = entry->data(kSizeRole).toULongLong();
        item.isFolder = entry->data(kFolderRole).toBool();
        items.push_back(item);
    }
    return items;
}

IResourceView& Resource_Update::JobView() const {
    return *m_view;
}

void Resource_Update::StartServerToPcThread(std::vector<std::string> names) {
    // The callback can pass every outcome on, because EndFailedRoad returns at once unless the job
    // failed. The server download, the send, the receive and the delete all end this way.
    m_serverSlot.Start(std::make_unique<ServerToPcJob>(Context(), m_server, std::move(names)),
                       [this](ServerToPcJob& job, JobOutcome outcome) {
                           EndFailedRoad(job, outcome, {ResourcePane::Server});
                       });
}

void Resource_Update::OnServerToPc() {
    StartServerToPcThread(SelectedTexts(ResourcePane::Server));
}

void Resource_Update::OnPcToEquipment() {
    // A second click or drop during a send is ignored instead of starting another one.
    if (m_sendSlot.IsRunning())
        return;
    m_sendSlot.Start(std::make_unique<PcToEquipmentJob>(
                         Context(), PcSelection{m_pc.model, m_pc.kind, m_pc.folder,
                                                SelectedTexts(ResourcePane::Pc)}),
                     [this](PcToEquipmentJob& job, JobOutcome outcome) {
                         // A failed send takes both panes back to their roots, unlike a failed
                         // receive or delete, which resets the equipment pane alone.
                         EndFailedRoad(job, outcome, {ResourcePane::Pc, ResourcePane::Equipment},
                                       TextId::SendingFilesFailed);
                     });
}

// Runs directly in the handler, without a slot. Rows are taken out only for the texts that
// DeleteFromPc returns, so an item it does not return stays listed.
void Resource_Update::OnDeleteFromPc() {
    const std::vector<std::string> removed =
        DeleteFromPc(m_pc, SelectedTexts(ResourcePane::Pc), *m_view);
    for (const std::string& text : removed) {
        const auto found =
            PaneList(ResourcePane::Pc)->findItems(QString::fromStdString(text), Qt::MatchExactly);
        if (!found.isEmpty())
            delete found.front();
    }
}

void Resource_Update::OnEquipmentToPc() {
    WriteLog("Equipment to PC is invoked <-->");
    // The receive job gets whole items with code, index and size, whereas the delete job below
    // needs only the texts.
    m_receiveSlot.Start(std::make_unique<EquipmentToPcJob>(Context(), m_equipment.kind,
                                                           SelectedItems(ResourcePane::Equipment)),
                        [this](EquipmentToPcJob& job, JobOutcome outcome) {
                            EndFailedRoad(job, outcome, {ResourcePane::Equipment},
                                          TextId::ReceivingFilesFailed);
                        });
}

void Resource_Update::OnDeleteFromEquipment() {
    m_deleteSlot.Start(std::make_unique<EquipmentDeleteJob>(Context(), m_equipment.kind,
                                                            SelectedTexts(ResourcePane::Equipment)),
                       [this](EquipmentDeleteJob& job, JobOutcome outcome) {
                           EndFailedRoad(job, outcome, {ResourcePane::Equipment},
                                         TextId::DeletingOnEquipmentFailed);
                       });
}

void Resource_Update::OnOpenBrowse() {
    const std::string root = StoreRoot();
    // The folder of the PC pane is opened only if its path contains the store root. At the root of
    // the pane the folder is empty, so the Resource folder opens instead.
    const std::string folder =
        m_pc.folder.find(root) != std::string::npos ? m_pc.folder : root + "/Resource";
    OpenFolderWithDesktop(folder);
}

void Resource_Update::OnOptions() {
    // The dialog can change the transfer type and the download folder, so it is kept closed while
    // an operation runs.
    if (m_activity->operationRunning) {
        Prompts().ShowMessage(LanguageText(TextId::OptionsRefusedWhileRunning),
                              LanguageText(TextId::Error), BoxKind::Information, BoxButtons::Ok);
        return;
    }
    CResourceOption dialog(this);
    ExecModalToItsWindow(dialog);
    // The download folder may have changed, so the pane must not go on showing a folder of the old
    // one.
    ShowRoot(ResourcePane::Pc);
}

void Resource_Update::OnDblClkServerList(const QString& text) {
    if (m_serverSlot.IsRunning())
        return;
    // A job may have left another maximum behind through SetProgressRange.
    m_progress->setRange(0, 100);
    // The text of the root row is compared literally, so it has to stay "Server" whatever the
    // language. Its models are listed here without a job; every other row goes to the browse job.
    if (text == "Server") {
        m_pathLabels[0]->clear();
        m_server.model.clear();
        m_server.modelListShown = true;
        ShowItems(ResourcePane::Server, ServerModelItems());
        m_progress->setValue(0);
        return;
    }
    m_serverSlot.Start(std::make_unique<ServerBrowseJob>(Context(), m_server, text.toStdString()),
                       [this](ServerBrowseJob& job, JobOutcome outcome) {
                           if (outcome == JobOutcome::Failed) {
                               EndFailedRoad(job, outcome, {ResourcePane::Server});
                               return;
                           }
                           // The new state must be stored first, because StartServerToPcThread
                           // passes m_server to the download. A file name from the job means that
                           // the double click was on a file, which is then fetched.
                           m_server = job.FinalState();
                           if (!job.FileToDownload().empty())
                               StartServerToPcThread({job.FileToDownload()});
                       });
}

void Resource_Update::OnDblClkPcList(const QString& text) {
    // Three results are possible: a file is opened and the pane keeps its state, a new state is
    // stored and its items shown, or the state is stored without a redraw.
    const PcStep step = PcDoubleClick(m_pc, text.toStdString());
    if (step.action == PcAction::OpenFile) {
        OpenFileWithDesktop(step.fileToOpen);
        return;
    }
    m_pc = step.state;
    if (step.action != PcAction::Show)
        return;
    ShowItems(ResourcePane::Pc, step.items);
    m_pathLabels[1]->setText(QString::fromStdString(m_pc.displayPath));
}

void Resource_Update::OnDblClkEquipmentList(const QString& text) {
    if (m_browseSlot.IsRunning())
        return;
    // The step is worked out first from the row, the present state and the family of the
    // equipment. It is ignored, shown at once, or needs a job that asks the equipment.
    const BrowseStep step =
        BrowseEquipmentItem(text.toStdString(), m_equipment, g_pEquipmentInfo->Identity().familyId);
    if (step.action == BrowseAction::None)
        return;
    if (step.action == BrowseAction::Show) {
        m_equipment = step.state;
        ShowItems(ResourcePane::Equipment, step.items);
        m_pathLabels[2]->setText(QString::fromStdString(step.pathLabel));
        m_progress->setValue(0);
        return;
    }
    // Stored before the job starts, then replaced by the job's final state unless the job failed,
    // in which case the pane returns to its root.
    m_equipment = step.state;
    m_browseSlot.Start(std::make_unique<EquipmentBrowseJob>(Context(), step),
                       [this](EquipmentBrowseJob& job, JobOutcome outcome) {
                           if (outcome != JobOutcome::Failed) {
                               m_equipment = job.FinalState();
                               return;
                           }
                           // A job that detects has no listing message of its own, so the box
                           // stays unset and EndFailedRoad shows the failure of the job itself.
                           std::optional<TextId> box;
                           if (!job.Detects())
                               box = TextId::ListingEquipmentFailed;
                           EndFailedRoad(job, outcome, {ResourcePane::Equipment}, box);
                       });
}

void Resource_Update::OnDrop(ResourcePane source, ResourcePane target) {
    switch (RoadForDrop(source, target)) {
    case DropRoad::ServerToPc:
        OnServerToPc();
        break;
    case DropRoad::PcToEquipment:
        OnPcToEquipment();
        break;
    case DropRoad::EquipmentToPc:
        OnEquipmentToPc();
        break;
    case DropRoad::None:
        break;
    }
}

void Resource_Update::RefreshPc(const std::string& folder, const std::string& displayPath,
                                const std::string& extension, const std::string& model) {
    // Without a usable model only the path label is cleared; the list and m_pc keep their former
    // contents.
    if (model.empty() || model == "Error") {
        Prompts().ShowMessage(LanguageText(TextId::UnknownResourceType),
                              LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
        m_pathLabels[1]->clear();
        return;
    }
    // The third field is the last part of the path: "A/B/C" gives "C". Without a slash rfind
    // returns npos, and npos + 1 wraps to 0, so the whole text is taken.
    m_pc = {folder, displayPath, displayPath.substr(displayPath.rfind('/') + 1), model};
    m_pathLabels[1]->setText(QString::fromStdString(displayPath));
    ShowItems(ResourcePane::Pc, RelistPcFolder(folder, extension));
}

// Exit and the close box. A road asks first; a listing that has not begun its entries ignores
// both. After Yes the window waits, disabled, for its jobs (and a stopped video road's restart).
void Resource_Update::OnClose() {
    // A further close during the wait would otherwise start a second poll.
    if (m_hiding)
        return;
    // A running operation asks even when a listing is marked as well. A busy slot asks only
    // without a listing; with one, the test further down ignores the close. With nothing running
    // the window goes at once.
    if (m_activity->operationRunning || (IsBusy() && !m_activity->listingRunning)) {
        if (Prompts().ShowMessage(LanguageText(TextId::StopOperationQuestion),
                                  LanguageText(TextId::Information), BoxKind::Question,
                                  BoxButtons::YesNo) != BoxAnswer::Yes)
            return;
        StopJobs();
        WriteLog("User aborted in Resource Update and Resource Update exited");
        HideAfterRoads();
        return;
    }
    if (m_activity->listingRunning)
        return;
    WriteLog("Resource Update exited");
    FinishHide();
}

void Resource_Update::HideAfterRoads() {
    // Set before the wait because SetWindowEnabled and EndFailedRoad check it; without it a job
    // that is just ending could enable the window again.
    m_hiding = true;
    setEnabled(false);
    const bool video = g_strActionWord == "Video";
    if (video)
        m_status->setText(UiText(TextId::PleaseWait));
    // Only a stopped video operation adds a minimum wait, scaled by the link timing; for others it
    // is 0 and the jobs alone decide.
    const int videoWaitMs =
        video ? CurrentLinkTiming().ScaleMs(ResourcePause::StoppedVideoExitMs) : 0;
    auto* poll = new QTimer(this);
    const auto start = std::chrono::steady_clock::now();
    connect(poll, &QTimer::timeout, this, [this, poll, start, videoWaitMs, video] {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        // Both conditions must hold. If the wait were 5000 ms and the jobs ended after 2000 ms,
        // the window would still stay until the first tick at or after 5000 ms.
        if (IsBusy() || waited < videoWaitMs)
            return;
        // Deleted later because this code runs inside the timer's own signal.
        poll->deleteLater();
        if (video) {
            g_strActionWord.Set({});
            m_status->clear();
        }
        // Enabled again before it goes, so that the window can be used when it is next shown.
        setEnabled(true);
        m_hiding = false;
        FinishHide();
    });
    // An interval of 0 would make the timer fire on every pass of the event loop, so at least 1 ms
    // is used.
    poll->start(std::max(1, CurrentLinkTiming().stopCheckMs));
}

// Brings the window back to a usable state after a failed job, then tells the user. The given
// panes return to their roots, since their lists may no longer match what the job left behind.
void Resource_Update::EndFailedRoad(const Job& job, JobOutcome outcome,
                                    std::vector<ResourcePane> roots,
                                    std::optional<TextId> equipmentBox) {
    if (outcome != JobOutcome::Failed)
        return;
    m_activity->operationRunning = false;
    m_activity->listingRunning = false;
    SetBlinking(false);
    m_status->clear();
    m_message->setVisible(true);
    for (ResourcePane pane : roots)
        ShowRoot(pane);
    SetTransferControlsEnabled(true);
    m_exit->setEnabled(true);
    // While the window waits to hide or the program shuts down, no box appears and the window
    // stays disabled; HideAfterRoads finishes the rest.
    if (m_hiding || JobRunner::Instance().IsShuttingDown())
        return;
    setEnabled(true);
    // The caller's text, where given, selects the equipment failure box; otherwise the job's own
    // failure is shown.
    if (equipmentBox)
        ShowEquipmentFailure(*equipmentBox);
    else
        ShowJobFailure(job);
}

// The plain title stays until showEvent sets the one in the user's language. The window to return
// to is read from the marks only now, not when this window was built.
void Resource_Update::FinishHide() {
    setWindowTitle("Resource");
    HandOverTo(this, m_marks.Target());
}
