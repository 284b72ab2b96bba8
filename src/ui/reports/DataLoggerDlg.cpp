/*
 * Runs the datalogger page: an instrument file list on the left, the checked files of a PC folder
 * in the middle and the report drawn on the frame at the right. Transfer jobs never touch the
 * widgets directly; they go through a view object that posts each change to the GUI thread. View
 * turns the ticked files into one list, finds the opener for the chosen kind and keeps the child
 * it returns until something closes it. A transfer and a running report writer can each lock
 * controls, so both enabling routines look at the other's state before giving shared controls
 * back.
 */
#include "ui/reports/DataLoggerDlg.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/Settings.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "link/DataloggerTransfer.h"
#include "reports/DataLoggerParser.h"
#include "reports/DataloggerContent.h"
#include "ui/advanced/Ctab.h"
#include "ui/advanced/UtilityWindow.h"
#include "ui/reports/DataloggerBoxes.h"
#include "ui/reports/ReportTypes.h"
#include "ui/reports/ReportWriteJob.h"
#include "ui/widgets/ElidedComboBox.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>

#include <filesystem>
#include <set>

namespace {

// Ends in a semicolon because the status label appends its text colour to this string.
const char* const kGreyLabel = "background: rgb(204,204,204);";

// The regulatory kinds keep the titles of their regulations.
const char* const kRegulatoryEntries[] = {
    "España:Adecuación de instalaciones a la TDT ORDEN ITC/1077/2006, de 6 de abril.",
    "España:Reglamento Regulador de las ICT.ORDEN CTE/1296/2003, de 14 de mayo.",
    "FENITEL DIGITAL - Protocolo ICT",
    "FENITEL DIGITAL - Protocolo TDT",
};

// Reads the bytes as UTF-8, as toStdString writes them, so a file name taken from a list item goes
// back to the same bytes.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

// The folder stored under setting "3" is used only if it still is a directory. An empty setting, a
// deleted folder or an unreachable drive falls back to the BrantixFile folder under the user
// folder. The error_code overload reports a failed lookup as false instead of throwing while the
// page is being built.
std::string StartingFolder() {
    const std::string configured = GetResourceSetting("3");
    std::error_code error;
    if (!configured.empty() && std::filesystem::is_directory(configured, error))
        return configured;
    return g_strUserFolder + "/BrantixFile";
}

} // namespace

// The page as its jobs see it: every call is posted to the GUI thread and does nothing once the
// page has gone.
class DataloggerPageView : public IDataloggerPageView,
                           public std::enable_shared_from_this<DataloggerPageView> {
public:
    explicit DataloggerPageView(CDataLoggerDlg& page) : m_page(&page) {}
    // Called from the page's destructor on the GUI thread, where the posted work also runs, so
    // m_page cannot become null between the test in OnPage and the call after it.
    void Detach() { m_page = nullptr; }

    void ResetInstrumentList() override {
        OnPage([](CDataLoggerDlg& page) { page.ResetInstrumentList(); });
    }
    // Leaves no row at all, not even the root item, unlike ResetInstrumentList.
    void EmptyInstrumentList() override {
        OnPage([](CDataLoggerDlg& page) { page.InstrumentList()->clear(); });
    }
    void ShowInstrumentFiles(const std::vector<std::string>& names) override {
        // The names are captured by copy because the work runs later, when the caller's vector may
        // be gone.
        OnPage([names](CDataLoggerDlg& page) {
            QListWidget* list = page.InstrumentList();
            const QIcon folder = list->style()->standardIcon(QStyle::SP_DirIcon);
            const QIcon file = list->style()->standardIcon(QStyle::SP_FileIcon);
            list->clear();
            // Row 0 is the way back to the root; the send handler relies on the folder entry being
            // there and the files starting at row 1.
            list->addItem(new QListWidgetItem(folder, ".."));
            for (const std::string& name : names)
                list->addItem(new QListWidgetItem(file, Q(name)));
        });
    }
    void SetStatusText(const std::string& text) override {
        OnPage([text](CDataLoggerDlg& page) { page.StatusLabel()->setText(Q(text)); });
    }
    void DisablePage() override {
        OnPage([](CDataLoggerDlg& page) { page.DisablePage(); });
    }
    void EnablePage() override {
        OnPage([](CDataLoggerDlg& page) { page.EnablePage(); });
    }
    void ListPcFiles() override {
        OnPage([](CDataLoggerDlg& page) { page.ListPcFiles(); });
    }

private:
    void OnPage(std::function<void(CDataLoggerDlg&)> work) {
        // The application object is the context rather than the page, since the page may be
        // destroyed before the work runs. The captured shared_ptr keeps this view alive until
        // then, which requires the view to be owned by a shared_ptr, as the page's constructor
        // arranges.
        PostToGui(QCoreApplication::instance(),
                  [view = shared_from_this(), work = std::move(work)] {
                      if (view->m_page)
                          work(*view->m_page);
                  });
    }

    CDataLoggerDlg* m_page; // read and written on the GUI thread only
};

// The order matters: the controls must exist before anything fills them, the working folder must
// be set before ListPcFiles reads it, and the combo must have its rows before RefreshTexts renames
// two of them. The kind and View start disabled because the box starts unticked.
CDataLoggerDlg::CDataLoggerDlg(QWidget* window)
    : QWidget(window), m_pageView(std::make_shared<DataloggerPageView>(*this)) {
    setObjectName("DataloggerPage");
    BuildControls();
    m_strWorkingFolder = StartingFolder();
    m_folder->setText(Q(m_strWorkingFolder));
    ListPcFiles();
    FillReportCombo();
    m_reportCombo->setEnabled(false);
    m_view->setEnabled(false);
    ResetInstrumentList();
    RefreshTexts();
    // The window's tab control is built before its pages; its close notice ends the report.
    if (auto* tabs = window->findChild<Ctab*>())
        connect(tabs, &Ctab::DataLoggerPageNotified, this, &CDataLoggerDlg::OnCloseUtilities);
    connect(&ReportRuns::Instance(), &ReportRuns::RunningChanged, this,
            &CDataLoggerDlg::OnReportRunning);
}

// The report shown and a run of its writers go first: neither may reach the page half gone.
CDataLoggerDlg::~CDataLoggerDlg() {
    // Cuts off work that jobs have already posted; it will find a null page and do nothing.
    m_pageView->Detach();
    // Deleting the report may end a writer run, and RunningChanged must not then call into a page
    // being destroyed.
    disconnect(&ReportRuns::Instance(), nullptr, this, nullptr);
    CloseReportWindow();
}

void CDataLoggerDlg::BuildControls() {
    const auto label = [this](const char* name, int x, int y, int width) {
        auto* text = new QLabel(this);
        text->setObjectName(name);
        // Plain text keeps status messages from being interpreted as rich text when they contain
        // markup characters.
        text->setTextFormat(Qt::PlainText);
        text->setStyleSheet(kGreyLabel);
        text->setGeometry(x, y, width, 18);
        return text;
    };
    const auto button = [this](const char* name, int x, int y, int width) {
        auto* push = new QPushButton(this);
        push->setObjectName(name);
        push->setGeometry(x, y, width, 26);
        push->setAutoDefault(true); // Return presses it, as in a dialog
        return push;
    };
    // Instrument side.
    m_filesTitle = label("DataloggerFilesTitle", 6, 4, 190);
    m_equipmentTitle = label("EquipmentTitle", 6, 26, 190);
    m_instrumentList = new QListWidget(this);
    m_instrumentList->setObjectName("InstrumentList");
    m_instrumentList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_instrumentList->setGeometry(6, 46, 190, 270);
    m_send = button("SendToPc", 6, 322, 190);
    m_status = label("DataloggerStatus", 6, 354, 190);
    m_status->setStyleSheet(QString(kGreyLabel) + "color: rgb(192,0,0);");

    // PC side.
    m_folderCaption = label("FolderCaption", 204, 4, 190);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName("WorkingFolder");
    m_folder->setReadOnly(true);
    m_folder->setStyleSheet("background: white;");
    m_folder->setGeometry(204, 24, 160, 22);
    m_browse = button("BrowseFolder", 368, 22, 26);
    m_browse->setText("..");
    m_pcTitle = label("PcTitle", 204, 50, 190);
    m_pcList = new QListWidget(this);
    m_pcList->setObjectName("PcList");
    m_pcList->setGeometry(204, 70, 190, 220);
    // Lets eventFilter see key presses before the list handles them.
    m_pcList->installEventFilter(this);
    m_generate = new QCheckBox(this);
    m_generate->setObjectName("GenerateReportCheck");
    m_generate->setGeometry(204, 296, 20, 20);
    m_generateLabel = label("GenerateReportLabel", 226, 297, 168);
    m_generateLabel->setBuddy(m_generate);
    // The report names of some kinds are longer than the page is wide.
    m_reportCombo = new ElidedComboBox(this);
    m_reportCombo->setObjectName("ReportType");
    m_reportCombo->setGeometry(204, 320, 190, 24);
    m_view = button("ViewReport", 204, 350, 190);

    // The generic report panel covers this frame.
    m_frame = new QFrame(this);
    m_frame->setObjectName("ReportFrame");
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setGeometry(402, 4, 366, 384);

    connect(m_browse, &QPushButton::clicked, this, &CDataLoggerDlg::OnBnClickedBrowse);
    // Whatever ticks the box (mouse, Space, an accessibility tool) changes what it enables.
    connect(m_generate, &QCheckBox::toggled, this, &CDataLoggerDlg::OnBnClickedGenerateReport);
    // activated fires for the user's choice, not for setCurrentIndex, so resetting the kind to -1
    // in code does not run the handler and enable View.
    connect(m_reportCombo, &QComboBox::activated, this, &CDataLoggerDlg::OnCbnSelchangeReportType);
    connect(m_view, &QPushButton::clicked, this, &CDataLoggerDlg::OnBnClickedView);
    connect(m_send, &QPushButton::clicked, this, &CDataLoggerDlg::OnBnClickedSendToPc);
    connect(m_instrumentList, &QListWidget::itemDoubleClicked, this,
            &CDataLoggerDlg::OnNmDblclkInstrumentList);
    // The state is taken at the press, before the release lets the list toggle the box itself, so
    // that the click handler can tell whether the toggle has already happened.
    connect(m_pcList, &QListWidget::itemPressed, this,
            [this](QListWidgetItem* item) { m_pressedState = item->checkState(); });
    connect(m_pcList, &QListWidget::itemClicked, this, &CDataLoggerDlg::OnNmClickPcList);
}

// The row number doubles as the report type: the four regulatory entries take rows 0 to 3, the
// generic report row 4 and the Nimbo report row 5. Adding or moving an entry shifts the types
// passed to FindReportOpener and the rows RefreshTexts renames.
void CDataLoggerDlg::FillReportCombo() {
    const QSignalBlocker quiet(m_reportCombo);
    m_reportCombo->clear();
    for (const char* entry : kRegulatoryEntries)
        m_reportCombo->addItem(QString::fromUtf8(entry));
    m_reportCombo->addItem(UiText(TextId::GenericReportEntry));
    m_reportCombo->addItem(UiText(TextId::NimboReportEntry));
    auto* model = qobject_cast<QStandardItemModel*>(m_reportCombo->model());
    // A kind without an opener stays visible but cannot be picked.
    for (int type = 0; type < kReportTypeCount; ++type)
        model->item(type)->setEnabled(static_cast<bool>(FindReportOpener(type)));
    // Widens the popup beyond the 190 pixel combo so that the long entries can be read there.
    m_reportCombo->view()->setMinimumWidth(m_reportCombo->view()->sizeHintForColumn(0) + 24);
    // Adding the first entry to an empty combo makes it current, so the selection is cleared last
    // to start with no kind chosen.
    m_reportCombo->setCurrentIndex(-1);
}

// Only the generic and Nimbo entries are renamed; the regulatory titles are fixed strings.
// setItemText keeps the selection and the enabled state of the rows, which refilling the combo
// would lose.
void CDataLoggerDlg::RefreshTexts() {
    m_reportCombo->setItemText(GenericReport, UiText(TextId::GenericReportEntry));
    m_reportCombo->setItemText(NimboReport, UiText(TextId::NimboReportEntry));
    m_folderCaption->setText(UiText(TextId::WorkingFolderCaption));
    m_filesTitle->setText(UiText(TextId::DataloggerFilesTitle));
    m_pcTitle->setText(UiText(TextId::PcTitle));
    m_equipmentTitle->setText(UiText(TextId::EquipmentTitle));
    m_generateLabel->setText(UiText(TextId::GenerateReport));
    m_send->setText(UiText(TextId::SendToPc));
    m_view->setText(UiText(TextId::ViewReport));
}

void CDataLoggerDlg::CreateToolTips() {
    m_generateLabel->setToolTip(UiText(TextId::GenerateReportLabelTip));
    m_generate->setToolTip(UiText(TextId::GenerateReportCheckTip));
    m_reportCombo->setToolTip(UiText(TextId::ReportTypeTip));
    m_view->setToolTip(UiText(TextId::ViewReportTip));
    m_pcList->setToolTip(UiText(TextId::PcDataloggerListTip));
    m_instrumentList->setToolTip(UiText(TextId::EquipmentDataloggerListTip));
    m_send->setToolTip(UiText(TextId::SendToPcTip));
    m_browse->setToolTip(UiText(TextId::WorkingFolderTip));
}

// Texts, tips and the PC list are renewed each time the page is shown, so files added to or
// removed from the folder meanwhile appear correctly.
void CDataLoggerDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RefreshTexts();
    CreateToolTips();
    RefreshPcList();
}

// Space on the PC list toggles a check, so View may go on.
bool CDataLoggerDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pcList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
        m_view->setEnabled(true);
    // The key is passed on, so the list still does the toggling itself.
    return QWidget::eventFilter(watched, event);
}

// Rebuilds the list with every file unticked; callers that must keep the ticks use RefreshPcList.
void CDataLoggerDlg::ListPcFiles() {
    m_pcList->clear();
    for (const std::string& name : ListDataloggerFileNames(m_strWorkingFolder)) {
        auto* item = new QListWidgetItem(Q(name), m_pcList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Ticks are carried over by name, not by row, because new or deleted files shift the rows. With B
// ticked among A, B, C and A since deleted, B is ticked again at row 0. A ticked file that has
// gone simply drops out.
void CDataLoggerDlg::RefreshPcList() {
    std::set<QString> checked;
    for (int row = 0; row < m_pcList->count(); ++row)
        if (m_pcList->item(row)->checkState() == Qt::Checked)
            checked.insert(m_pcList->item(row)->text());
    ListPcFiles();
    for (int row = 0; row < m_pcList->count(); ++row)
        if (checked.count(m_pcList->item(row)->text()) != 0)
            m_pcList->item(row)->setCheckState(Qt::Checked);
}

// A click on the name toggles the check as a click on the box does.
void CDataLoggerDlg::OnNmClickPcList(QListWidgetItem* item) {
    // Tells the next View that the selection may differ from the one the open report was built
    // from.
    m_bPcListClicked = true;
    // An unticked file whose box is clicked is already ticked here, differs from the pressed state
    // and is left alone. Clicked on its name it is still unticked, so it is ticked now. Toggling
    // without this test would undo each click on the box.
    if (item->checkState() == m_pressedState)
        item->setCheckState(m_pressedState == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    m_pcList->setCurrentItem(item);
}

void CDataLoggerDlg::ResetInstrumentList() {
    m_instrumentList->clear();
    m_instrumentList->addItem(new QListWidgetItem(
        m_instrumentList->style()->standardIcon(QStyle::SP_DirIcon), kDataloggerRootItem));
}

// Locks or frees the page for a transfer, together with the window's port controls and menu bar.
// View is not among the controls handled here.
void CDataLoggerDlg::SetPageEnabled(bool enable) {
    // Set before the controls change; OnReportRunning reads it to decide whether a finished report
    // may free the shared controls.
    g_bDataloggerBusy = !enable;
    for (QWidget* control : std::initializer_list<QWidget*>{m_instrumentList, m_send, m_folder})
        control->setEnabled(enable);
    // If a transfer ends while a report is still being written, the instrument list and Send come
    // back now, but these stay disabled until OnReportRunning(false) frees them.
    for (QWidget* control : ReportControls())
        control->setEnabled(enable && !m_bReportRunning);
    IUtilityWindow& advanced = UtilityWindowOf(*this);
    advanced.SetPortControlsEnabled(enable);
    if (enable)
        advanced.EnableMenuBar();
    else
        advanced.DisableMenuBar();
}

void CDataLoggerDlg::DisablePage() {
    SetPageEnabled(false);
}

void CDataLoggerDlg::EnablePage() {
    SetPageEnabled(true);
    // The report kind can be chosen again only with "Generate Report" checked.
    m_reportCombo->setEnabled(m_generate->isChecked() && !m_bReportRunning);
}

// What closes the report shown (the file list through View), and with it a run of its writers.
std::vector<QWidget*> CDataLoggerDlg::ReportControls() const {
    return {m_pcList, m_reportCombo, m_generate, m_browse};
}

// While a report writes its files, nothing on the page may end it; View comes back as it was, the
// others once no transfer holds them either.
void CDataLoggerDlg::OnReportRunning(bool running) {
    m_bReportRunning = running;
    // Must be read before the next statement disables View, or the state to restore would be lost.
    if (running)
        m_bViewEnabledBeforeRun = m_view->isEnabled();
    m_view->setEnabled(!running && m_bViewEnabledBeforeRun);
    // When the report ends during a transfer these controls stay disabled, and EnablePage frees
    // them once the transfer is over.
    const bool usable = !running && !g_bDataloggerBusy;
    for (QWidget* control : ReportControls())
        control->setEnabled(usable);
    m_reportCombo->setEnabled(usable && m_generate->isChecked());
}

// Safe to call with no report held, since deleting null does nothing. The disconnect comes first
// so that the destroyed handler set in OnBnClickedView does not enable View; whoever closes the
// report decides View's state.
void CDataLoggerDlg::CloseReportWindow() {
    if (m_reportWindow)
        m_reportWindow->disconnect(this);
    delete m_reportWindow.data();
}

void CDataLoggerDlg::OnBnClickedBrowse() {
    const std::optional<std::string> chosen = Prompts().ChooseFolder(
        FileChoice{UiText(TextId::ChooseWorkingFolder).toStdString(), m_strWorkingFolder, {}, {}});
    if (!chosen)
        return;
    // The setting is stored before the empty check: an empty choice clears it, so the next start
    // uses the default folder, while this page keeps its present one.
    SetResourceSetting(*chosen, "3");
    if (chosen->empty())
        return;
    m_strWorkingFolder = *chosen;
    m_folder->setText(Q(m_strWorkingFolder));
    UntickGenerateReport();
    m_reportCombo->setEnabled(false);
    m_view->setEnabled(false);
    // The report was built from files of the previous folder.
    CloseReportWindow();
    ListPcFiles();
}

// The page unticks the box without what the user's untick does: the report kind stays chosen.
void CDataLoggerDlg::UntickGenerateReport() {
    // toggled also fires for changes made in code; unblocked, it would run
    // OnBnClickedGenerateReport, which resets the kind to -1.
    const QSignalBlocker keepReportKind(m_generate);
    m_generate->setChecked(false);
}

void CDataLoggerDlg::OnBnClickedGenerateReport() {
    if (m_generate->isChecked()) {
        m_reportCombo->setEnabled(true);
        m_view->setEnabled(true);
        return;
    }
    m_reportCombo->setCurrentIndex(-1);
    m_reportCombo->setEnabled(false);
    m_view->setEnabled(false);
    CloseReportWindow();
}

void CDataLoggerDlg::OnCbnSelchangeReportType(int index) {
    // With -1 there is no earlier kind to compare. After kind 4, picking 5 closes the open report,
    // while picking 4 again leaves it; View is enabled in both cases.
    if (m_nLastReportType != -1 && index != m_nLastReportType) {
        m_bPcListClicked = false;
        CloseReportWindow();
    }
    m_nLastReportType = index;
    m_view->setEnabled(true);
}

// Checks the box, the ticked files, the kind and the first file in that order, then replaces the
// report. Each failed check tells the user and returns, and sets for itself whether View may be
// pressed again.
void CDataLoggerDlg::OnBnClickedView() {
    // Disabled at once so that a second press cannot start another report while a message box or
    // the opener is running.
    m_view->setEnabled(false);
    // Space on the PC list enables View even with the box unticked, so this can be reached.
    if (!m_generate->isChecked()) {
        m_reportCombo->setCurrentIndex(-1);
        ShowError(TextId::CheckGenerateReportAndType);
        return;
    }
    // Closed ahead of the remaining checks, so a report of the old selection is gone even if one
    // of them fails. With no click on the list, the report stays up until the new one is about to
    // open.
    if (m_bPcListClicked) {
        CloseReportWindow();
        m_bPcListClicked = false;
    }
    m_strViewFolder = m_folder->text().toStdString();
    m_strFileList.clear();
    m_nCheckedCount = 0;
    for (int row = 0; row < m_pcList->count(); ++row) {
        if (m_pcList->item(row)->checkState() != Qt::Checked)
            continue;
        ++m_nCheckedCount;
        // Every name gets its own semicolon, the last one too: ticking A and B gives "A;B;".
        m_strFileList += m_pcList->item(row)->text().toStdString() + ";";
    }
    if (m_nCheckedCount == 0) {
        ShowError(TextId::CheckAtLeastOneFile);
        UntickGenerateReport();
        m_reportCombo->setCurrentIndex(-1);
        m_reportCombo->setEnabled(false);
        return;
    }
    // This is -1 when no kind has been chosen.
    const int type = m_reportCombo->currentIndex();
    const ReportOpener opener = FindReportOpener(type);
    if (!opener) {
        ShowError(TextId::CheckGenerateReportAndType);
        m_view->setEnabled(true);
        return;
    }
    // For "A;B;" this is "A". The count check above guarantees at least one semicolon. Only this
    // first file is checked here before the present report is given up.
    const std::string first = m_strFileList.substr(0, m_strFileList.find(';'));
    if (!CheckDataloggerFile(m_strViewFolder, first)) {
        m_view->setEnabled(true);
        return;
    }
    // A new View replaces the report shown on the page.
    CloseReportWindow();
    if (type == NimboReport)
        m_strNimboTitle = m_reportCombo->itemText(NimboReport).toStdString();
    const ReportShown shown = opener(ReportRequest{this, type, m_strViewFolder, m_strFileList,
                                                   m_strNimboTitle, m_frame->geometry()});
    // Held so that a later change of folder, kind or tick can close it.
    m_reportWindow = shown.child;
    // View stays disabled while a child report is on the page and is offered again when the opener
    // returned none.
    m_view->setEnabled(shown.child == nullptr);
    // A report whose file turns out not to load closes itself: View is offered again.
    if (shown.child)
        connect(shown.child, &QObject::destroyed, this, [this] { m_view->setEnabled(true); });
}

// Closes the report and disables its controls, but the chosen kind remains because the box is
// unticked quietly.
void CDataLoggerDlg::OnCloseUtilities() {
    UntickGenerateReport();
    m_reportCombo->setEnabled(false);
    m_view->setEnabled(false);
    CloseReportWindow();
}

// ".." returns to the root item without a transfer, the root item starts the listing job, and a
// double click on a file does nothing.
void CDataLoggerDlg::OnNmDblclkInstrumentList(QListWidgetItem* item) {
    if (!item)
        return;
    if (item->text() == "..") {
        ResetInstrumentList();
        return;
    }
    if (item->text() != kDataloggerRootItem)
        return;
    m_listJob.Start(std::make_unique<DataloggerListJob>(m_pageView),
                    [this](DataloggerListJob&, JobOutcome outcome) {
                        OnTransferReported(outcome, TextId::DataloggerListingFailed);
                    });
}

void CDataLoggerDlg::OnBnClickedSendToPc() {
    std::vector<std::string> selected;
    // Row 0 is the root item or "..", never a file, so an empty string stands for it instead of
    // its text. With the root item and no files listed, selecting it sends one empty name; with
    // nothing selected the job receives an empty vector.
    for (int row = 0; row < m_instrumentList->count(); ++row)
        if (m_instrumentList->item(row)->isSelected())
            selected.push_back(row == 0 ? std::string()
                                        : m_instrumentList->item(row)->text().toStdString());
    m_receiveJob.Start(std::make_unique<DataloggerReceiveJob>(
                           m_pageView, selected, m_strWorkingFolder, DataloggerContentProblem),
                       [this](DataloggerReceiveJob&, JobOutcome outcome) {
                           OnTransferReported(outcome, TextId::ReceivingFilesFailed);
                       });
}

// A job that ended with an error left the page as its run had made it: the page comes back as a
// failed listing or receive leaves it, with that road's box.
void CDataLoggerDlg::OnTransferReported(JobOutcome outcome, TextId failure) {
    // Any other outcome needs no repair here.
    if (outcome != JobOutcome::Failed)
        return;
    // The failed run may have left the list empty or half changed, so it goes back to the root
    // item, from which the listing can be started again.
    ResetInstrumentList();
    EnablePage();
    m_status->clear();
    // The page is restored even during shutdown, but no message box is opened then, since it would
    // wait for an answer.
    if (!JobRunner::Instance().IsShuttingDown())
        ShowError(failure);
}
