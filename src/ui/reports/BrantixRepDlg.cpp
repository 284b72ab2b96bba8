/*
 * Shows one datalogger file at a time as a table of test points by channels and writes it out as
 * CSV, PDF or XML reports. OpenGenericReport sets the file list and folder and calls LoadFileList,
 * which starts reading the first block; OnInitDialog fills the panel when that read is handed
 * over. A later choice of block takes the same path through StartRead and ends in OnBlockRead. A
 * read fills a new CBrantixReports, and m_report is replaced only at the hand-over, so the shown
 * table stays usable until then. Selectors above the columns choose the kind of measurement shown,
 * and OnGenerateReport turns the ticked formats into writers for a job.
 */
#include "ui/reports/BrantixRepDlg.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "reports/BrantixReports.h"
#include "reports/ReportTexts.h"
#include "ui/reports/DataloggerBoxes.h"
#include "ui/reports/DataloggerReadJob.h"
#include "ui/reports/MeasurementTableModel.h"
#include "ui/reports/ReportInfoDlg.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/widgets/LineHeight.h"
#include "ui/widgets/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>

namespace {

constexpr int kColumnWidth = 120;
constexpr int kRowHeight = 20;
constexpr int kControlsHeight = 128; // the fixed rows above the scrolled table
constexpr int kTitleTop = 4;
constexpr int kTitlePadding = 2;
constexpr int kBarTop = 28;
constexpr int kSelectorTop = 36;
constexpr int kListTop = 62;
constexpr size_t kMinimumRows = 8;

const char* const kGreyLabel = "background: rgb(204,204,204);";
const char* const kHeaderLabel =
    "background: rgb(204,204,204); color: rgb(132,132,132); font: bold 15px 'Arial';";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

void ShowBox(const std::string& text, TextId caption, BoxKind kind) {
    Prompts().ShowMessage(text, LanguageText(caption), kind, BoxButtons::Ok);
}

} // namespace

// m_report starts as an empty report and not as null, because the panel is shown while its first
// read is still under way and showEvent reaches ShowPlanKind, which dereferences it.
CBrantixRepDlg::CBrantixRepDlg(QWidget* page)
    : QWidget(page), m_report(std::make_shared<CBrantixReports>()) {
    setObjectName("GenericReportPanel");
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it. The selector by object name keeps the colour from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#GenericReportPanel { background: rgb(204,204,204); }");
    BuildControls();
}

// Left to QWidget, the children would go in the order they were added: the scroll area with the
// table view first, the model after it. This call keeps the model first.
CBrantixRepDlg::~CBrantixRepDlg() {
    DestroyMeasurementTable();
}

void CBrantixRepDlg::BuildControls() {
    const auto check = [this](const char* name, int x, int y, int width) {
        auto* box = new QCheckBox(this);
        box->setObjectName(name);
        box->setGeometry(x, y, width, 22);
        return box;
    };
    const auto label = [this](const char* name, const char* style, int x, int y, int width) {
        auto* text = new QLabel(this);
        text->setObjectName(name);
        // The serial number and date come from the file, so characters that look like markup must
        // be shown as they are.
        text->setTextFormat(Qt::PlainText);
        text->setStyleSheet(style);
        text->setGeometry(x, y, width, 22);
        return text;
    };
    m_csv = check("WriteCsv", 4, 4, 64);
    m_pdf = check("WritePdf", 70, 4, 64);
    m_xml = check("WriteXml", 136, 4, 64);
    m_generate = new QPushButton(this);
    m_generate->setObjectName("GenerateReport");
    m_generate->setGeometry(204, 2, 156, 26);
    m_generate->setAutoDefault(true); // Return presses it, as in a dialog
    m_all = new QRadioButton(this);
    m_all->setObjectName("AllMeasurement");
    m_all->setGeometry(4, 30, 170, 22);
    m_shown = new QRadioButton(this);
    m_shown->setObjectName("ShownMeasurement");
    m_shown->setGeometry(178, 30, 182, 22);
    m_block = check("BlockCheck", 4, 56, 80);
    m_blockCombo = new QComboBox(this);
    m_blockCombo->setObjectName("BlockCombo");
    m_blockCombo->setGeometry(86, 56, 170, 22);
    m_planKind = label("PlanKind", kGreyLabel, 260, 56, 100);
    m_serial = label("SerialLabel", kHeaderLabel, 4, 80, 356);
    m_date = label("DateLabel", kHeaderLabel, 4, 102, 356);
    // Over the header rows while a job runs.
    m_jobBar = new ReportJobBar(this);
    m_jobBar->setGeometry(4, 80, 356, 44);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("ReportScroll");
    // The content keeps the size BuildMeasurementTable gives it and is scrolled instead of being
    // stretched to the viewport.
    m_scroll->setWidgetResizable(false);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    m_content = new QWidget;
    m_content->setObjectName("ReportContent");
    m_scroll->setWidget(m_content);

    connect(m_generate, &QPushButton::clicked, this, &CBrantixRepDlg::OnGenerateReport);
    // QComboBox::activated comes from the user's choice and not from setCurrentIndex, so filling
    // the list or putting an index back does not start a read.
    connect(m_blockCombo, &QComboBox::activated, this, &CBrantixRepDlg::OnBlockSelChange);
}

void CBrantixRepDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RefreshTexts();
}

void CBrantixRepDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A panel 400 pixels high leaves 272 for the table; one lower than the fixed rows gives 0 and
    // not a negative height.
    m_scroll->setGeometry(0, kControlsHeight, width(), std::max(0, height() - kControlsHeight));
}

void CBrantixRepDlg::RefreshTexts() {
    m_csv->setText(UiText(TextId::OutputCsv));
    m_pdf->setText(UiText(TextId::OutputPdf));
    m_xml->setText(UiText(TextId::OutputXml));
    m_all->setText(UiText(TextId::AllMeasurement));
    m_shown->setText(UiText(TextId::ShownMeasurement));
    m_block->setText(UiText(TextId::BlockLabel));
    m_generate->setText(UiText(TextId::GenerateReport));
    m_csv->setToolTip(UiText(TextId::WriteCsvTip));
    m_pdf->setToolTip(UiText(TextId::WritePdfTip));
    m_xml->setToolTip(UiText(TextId::WriteXmlTip));
    m_all->setToolTip(UiText(TextId::AllOrShownTip));
    m_shown->setToolTip(UiText(TextId::AllOrShownTip));
    m_block->setToolTip(UiText(TextId::IncludeBlockTip));
    m_blockCombo->setToolTip(UiText(TextId::ChooseBlockTip));
    m_generate->setToolTip(UiText(TextId::GenerateReportTip));
    // The selectors and the title exist only while there is a table, so this method also works
    // before the first file has been read.
    for (QComboBox* selector : m_selectors)
        selector->setToolTip(UiText(TextId::ChooseMeasurementTip));
    if (m_title)
        m_title->setText(UiText(TextId::ReportChannel));
    ShowPlanKind();
}

// True means that a read was started, not that the file is good: a refused file is dealt with
// later by CloseOnRefusedFile. False means the list held no name, and the user has been told.
bool CBrantixRepDlg::LoadFileList() {
    m_arrBlockNames.clear();
    std::string rest = m_strFileList;
    // A name counts only if a ';' follows it, and an empty name ends the list: "a;b;" gives a and
    // b, while "a;;b;" gives just a.
    for (size_t end = rest.find(';'); end != std::string::npos && end > 0; end = rest.find(';')) {
        m_arrBlockNames.push_back(rest.substr(0, end));
        rest.erase(0, end + 1);
    }
    if (m_arrBlockNames.empty()) {
        ShowBox(LanguageText(TextId::FileNotFound), TextId::Error, BoxKind::Error);
        return false;
    }
    StartRead(m_arrBlockNames.front(), [this](std::shared_ptr<CBrantixReports> read) {
        m_report = std::move(read);
        OnInitDialog();
    });
    return true;
}

void CBrantixRepDlg::StartRead(const std::string& block,
                               std::function<void(std::shared_ptr<CBrantixReports>)> onRead) {
    // The job loads into an object of its own, with copies of the folder and block name, so the
    // table can go on using m_report meanwhile. onRead receives that same object.
    auto report = std::make_shared<CBrantixReports>();
    StartDataloggerRead(
        m_readSlot, *m_jobBar, block,
        [report, folder = m_strFolder, block] { return report->Load(folder, block); },
        [report, onRead = std::move(onRead)] { onRead(report); }, [this] { CloseOnRefusedFile(); });
}

// The panel goes once its file has not loaded; the page then offers View again.
void CBrantixRepDlg::CloseOnRefusedFile() {
    // deleteLater, because this is called back from a read that the panel itself started, through
    // its own m_readSlot; deleting at once would destroy the slot during that call.
    hide();
    deleteLater();
}

void CBrantixRepDlg::OnInitDialog() {
    {
        const QSignalBlocker quiet(m_blockCombo);
        m_blockCombo->clear();
        for (const std::string& name : m_arrBlockNames)
            m_blockCombo->addItem(Q(name));
    }
    if (m_blockCombo->count() > 0) {
        m_blockCombo->setCurrentIndex(0);
        m_strCurrentBlock = m_arrBlockNames.front();
    }
    // Entry 0 is the block LoadFileList has read. OnBlockSelChange compares with this index and
    // returns to it when another block fails its check.
    m_nLastBlockIndex = 0;
    BuildMeasurementTable();
    m_csv->setChecked(true);
    m_all->setChecked(true);
    ShowFileHeader();
    // Comes after m_report was replaced, since it also sets the plan kind through ShowPlanKind.
    RefreshTexts();
}

void CBrantixRepDlg::ShowPlanKind() {
    if (m_report->PlanKind() == 7)
        m_planKind->setText(UiText(TextId::Terrestrial));
    else if (m_report->PlanKind() == 5)
        m_planKind->setText(UiText(TextId::Satellite));
}

void CBrantixRepDlg::ShowFileHeader() {
    const DataloggerIdentification& id = m_report->Store().id;
    if (id.byIdLength == 0)
        return;
    m_serial->setText(Q("S/N : " + id.strSerial));
    const std::string date = RecordingDateText(id);
    // A missing date empties the label, so the date of the block shown before does not stay.
    m_date->setText(date.empty() ? QString() : Q("Date : " + date));
}

// The model goes before its view. A screen reader that has walked the table leaves the view's
// accessibility cache one interface per cell it visited, each holding a persistent index of the
// model; freed while the model lives, each of them costs the model a search through all the
// others, which for the largest table is minutes. Freed after it, they cost nothing.
void CBrantixRepDlg::DestroyMeasurementTable() {
    delete m_model;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_title, m_bar, m_list})
        delete widget;
    for (QComboBox* selector : m_selectors)
        delete selector;
    // RefreshTexts tests m_title and OnKindSelChange tests m_list, so both must be null once the
    // widgets are gone. Null pointers and an empty selector list also let this method run twice in
    // a row, as it does when OnBlockRead is followed by BuildMeasurementTable.
    m_title = nullptr;
    m_bar = nullptr;
    m_list = nullptr;
    m_model = nullptr;
    m_selectors.clear();
    m_content->resize(0, 0);
}

void CBrantixRepDlg::BuildMeasurementTable() {
    DestroyMeasurementTable();
    const DataloggerStore& store = m_report->Store();
    const size_t testPoints = store.TestPointCount();
    // A file without test points leaves the content at the size 0 by 0 that
    // DestroyMeasurementTable gave it.
    if (testPoints == 0)
        return;
    const int channels = static_cast<int>(store.ChannelCount());
    // One column more than there are channels, for the test point names: 4 channels give 120 * 4 +
    // 120 = 600 pixels.
    const int tableWidth = kColumnWidth * channels + kColumnWidth;
    // With 3 test points the minimum of 8 rows applies: 20 * 8 + 40 = 200 pixels. With 12 it is 20
    // * 12 + 40 = 280.
    const int tableHeight = kRowHeight * static_cast<int>(std::max(testPoints, kMinimumRows)) + 40;

    QStringList headings{UiText(TextId::TestPointHeading)};
    for (const DataloggerChannel& channel : store.channels)
        headings << Q(channel.strName);
    m_model = new MeasurementTableModel(m_report, headings, this);
    m_list = new QTableView(m_content);
    m_list->setObjectName("MeasurementList");
    m_list->setGeometry(0, kListTop, tableWidth, tableHeight);
    // The view is made as large as its table and has no scroll bars; m_scroll moves it together
    // with the title, the bar and the selectors, so these stay above their columns.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    m_list->setFont(QFont("Courier New", 10));
    m_list->setStyleSheet("QTableView { background: rgb(0,255,100); }");
    m_list->setModel(m_model);

    m_title = new QLabel(UiText(TextId::ReportChannel), m_content);
    m_title->setObjectName("ReportTitle");
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet("color: rgb(0,0,255); font: bold 15px 'Arial';");
    // Title and bar start one column in, so they span the channels and not the test point names.
    m_title->setGeometry(kColumnWidth, kTitleTop, kColumnWidth * channels,
                         LineHeight(m_title, kTitlePadding));
    m_bar = new QLabel(m_content);
    m_bar->setObjectName("ReportBar");
    m_bar->setStyleSheet("background: rgb(255,0,0);");
    m_bar->setGeometry(kColumnWidth, kBarTop, kColumnWidth * channels, 3);

    // Needs m_model in place, because it ends in ShowChosenKinds, which hands the kinds to the
    // model.
    CreateKindSelectors();
    m_content->resize(tableWidth + 10, kListTop + tableHeight + 10);
    // Qt keeps a child hidden if it is added to a parent that is already visible, so each one has
    // to be shown. The selectors do this for themselves.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_title, m_bar, m_list})
        widget->show();
    // Ticked again with each new table, so a kind chosen in one column is carried to the others
    // until the user unticks it.
    m_block->setChecked(true);
}

void CBrantixRepDlg::CreateKindSelectors() {
    const DataloggerStore& store = m_report->Store();
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        auto* selector = new QComboBox(m_content);
        selector->setObjectName(QString("KindSelector%1").arg(c));
        // Channel 0 stands at x = 120 and channel 2 at x = 360, each over its own table column.
        selector->setGeometry(kColumnWidth + kColumnWidth * static_cast<int>(c), kSelectorTop,
                              kColumnWidth, 22);
        selector->setToolTip(UiText(TextId::ChooseMeasurementTip));
        for (int slot = 0; slot < store.KindCount(c); ++slot) {
            const std::string name = KindChooserName(store.Slot(c, static_cast<size_t>(slot)),
                                                     store.channels[c].strStandard, store.texts);
            // Slots without a name are not offered, so an entry's position can differ from its
            // slot number; the slot is therefore kept as the entry's data. If slot 1 of slots 0 to
            // 2 has no name, entries 0 and 1 carry 0 and 2.
            if (!name.empty())
                selector->addItem(Q(name), slot);
        }
        // An empty selector gets no current entry. Its data is then invalid, which ShowChosenKinds
        // turns into kNoKind.
        selector->setCurrentIndex(selector->count() > 0 ? 0 : -1);
        connect(selector, &QComboBox::activated, this,
                [this, c](int) { OnKindSelChange(static_cast<int>(c)); });
        selector->show();
        m_selectors.push_back(selector);
    }
    ShowChosenKinds();
}

// Each column shows the kind of its selector's slot, as the kind's table holds it.
void CBrantixRepDlg::ShowChosenKinds() {
    const DataloggerStore& store = m_report->Store();
    // One kind per selector in channel order, with a placeholder for an empty selector, so that
    // the positions still match the columns.
    std::vector<int> kinds;
    for (size_t c = 0; c < m_selectors.size(); ++c) {
        const QVariant slot = m_selectors[c]->currentData();
        kinds.push_back(slot.isValid() ? store.Slot(c, static_cast<size_t>(slot.toInt()))
                                       : MeasurementTableModel::kNoKind);
    }
    m_model->ShowKinds(std::move(kinds));
}

// For selections moved by code: the other channels following a chosen kind, and the way back from
// a block that failed its check.
void CBrantixRepDlg::SelectQuietly(QComboBox* combo, int index) {
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
}

// Finds the kind behind the user's choice and, while m_block is ticked, moves the other selectors
// to the same kind where they offer it. The model is told once, after all selectors have settled.
void CBrantixRepDlg::OnKindSelChange(int channel) {
    if (!m_list || channel < 0 || static_cast<size_t>(channel) >= m_selectors.size())
        return;
    const DataloggerStore& store = m_report->Store();
    const QVariant chosen = m_selectors[static_cast<size_t>(channel)]->currentData();
    const int kind = chosen.isValid() ? store.Slot(static_cast<size_t>(channel),
                                                   static_cast<size_t>(chosen.toInt()))
                                      : MK_NONE;
    for (size_t c = 0; c < m_selectors.size(); ++c) {
        QComboBox* selector = m_selectors[c];
        // The tick box and the kind are part of the loop's condition, so with m_block unticked no
        // selector is moved and only the user's own choice takes effect.
        for (int entry = 0; m_block->isChecked() && kind != MK_NONE && entry < selector->count();
             ++entry) {
            // Kinds are compared, not entry positions, because a kind may sit in slot 0 of one
            // channel and slot 2 of another. A channel that does not offer the kind keeps its
            // selection.
            if (store.Slot(c, static_cast<size_t>(selector->itemData(entry).toInt())) == kind) {
                SelectQuietly(selector, entry);
                break;
            }
        }
    }
    ShowChosenKinds();
}

void CBrantixRepDlg::OnBlockSelChange(int index) {
    // activated is also sent when the user picks the entry already current; that must not read the
    // file again.
    if (index == m_nLastBlockIndex || index < 0)
        return;
    m_scroll->horizontalScrollBar()->setValue(0);
    m_scroll->verticalScrollBar()->setValue(0);
    const std::string block = m_blockCombo->itemText(index).toStdString();
    if (!CheckDataloggerFile(m_strFolder, block)) {
        // The table still shows the earlier block, so the list goes back to naming it.
        SelectQuietly(m_blockCombo, m_nLastBlockIndex);
        return;
    }
    // The current block and m_nLastBlockIndex are left alone here; OnBlockRead moves them together
    // with the table once the new report is there.
    StartRead(block, [this, block, index](std::shared_ptr<CBrantixReports> read) {
        OnBlockRead(block, index, std::move(read));
    });
}

void CBrantixRepDlg::OnBlockRead(const std::string& block, int index,
                                 std::shared_ptr<CBrantixReports> read) {
    m_strCurrentBlock = block;
    // The old table goes before m_report changes, so no model built for the previous file is left
    // when the new one takes its place.
    DestroyMeasurementTable();
    m_report = std::move(read);
    ShowFileHeader();
    ShowPlanKind();
    BuildMeasurementTable();
    m_nLastBlockIndex = index;
}

// Collects what the panel's controls say now and returns writers that no longer look at them. Each
// holds copies of the block name, the path and the all-or-shown choice.
std::vector<ReportWriteJob::Writer> CBrantixRepDlg::ChosenWriters(const std::string& base) {
    const bool all = m_all->isChecked();
    if (!all) {
        for (size_t c = 0; c < m_selectors.size(); ++c) {
            const QVariant slot = m_selectors[c]->currentData();
            // The report gets the slot number here, while the table model gets the kind found in
            // that slot.
            m_report->m_nShownKind[c] = slot.isValid() ? slot.toInt() : kNoShownKind;
        }
    }
    // Asked once for both formats and before any writer exists. A run for CSV alone does not open
    // the dialog.
    if (m_pdf->isChecked() || m_xml->isChecked()) {
        ReportInfoDialogSource certificate(this);
        m_report->AskCertificateInfo(certificate);
    }
    // The writers share ownership of this report, so it stays alive even if OnBlockRead puts
    // another one into m_report during the run.
    const std::shared_ptr<CBrantixReports> report = m_report;
    const std::string block = m_strCurrentBlock;
    std::vector<ReportWriteJob::Writer> writers;
    if (m_csv->isChecked()) {
        const std::string path = base + ".csv";
        writers.push_back({path, [=] {
                               return all ? report->ExportListSeparated(block, path)
                                          : report->ExportCommaSeparated(block, path);
                           }});
    }
    if (m_pdf->isChecked()) {
        const std::string path = base + ".pdf";
        writers.push_back({path, [=] {
                               return all ? report->WriteAllMeasurementPdf(block, path)
                                          : report->WriteShownMeasurementPdf(block, path);
                           }});
    }
    // Unlike the other two formats, XML has one call for both the all and the shown choice.
    if (m_xml->isChecked()) {
        const std::string path = base + ".xml";
        writers.push_back({path, [=] { return report->WriteXmlReport(block, path); }});
    }
    return writers;
}

void CBrantixRepDlg::OnGenerateReport() {
    // Checked before the file dialog, so the user is not asked for a name when there is nothing to
    // write.
    if (!m_csv->isChecked() && !m_pdf->isChecked() && !m_xml->isChecked()) {
        ShowBox(LanguageText(TextId::CheckOutputFormat), TextId::Error, BoxKind::Error);
        return;
    }
    const std::optional<std::string> chosen = Prompts().ChooseSaveFile(
        FileChoice{UiText(TextId::GenerateReport).toStdString(), m_strFolder, "All Files (*)", {}});
    // No name means the dialog was cancelled, and the run ends without a message.
    if (!chosen)
        return;
    // ChosenWriters adds each format's ending to the base name, so one chosen name serves up to
    // three files. As an argument it is evaluated first, so the certificate questions are over
    // before the write starts.
    StartReportWrite(m_writeSlot, *m_jobBar,
                     ChosenWriters(ReportBaseName(*chosen, {".csv", ".pdf", ".xml"})),
                     [this](const ReportWriteJob& written) { OnReportsWritten(written); });
}

// A stopped run says nothing: the user asked for it, and what was written whole stays.
void CBrantixRepDlg::OnReportsWritten(const ReportWriteJob& job) {
    std::vector<std::pair<std::string, int>> failed;
    for (const ReportWriteJob::Written& written : job.Results()) {
        // Ends up holding the last entry's result, even if an earlier one failed; the message
        // below is built from the failed list instead. It is also set for a stopped run, since the
        // return comes after this loop.
        m_nLastResult = written.result;
        if (written.result != 0)
            failed.emplace_back(written.path, written.result);
    }
    if (job.Stopped())
        return;
    if (failed.empty()) {
        ShowBox(LanguageText(TextId::ReportGenerated), TextId::DoneCaption, BoxKind::Information);
        return;
    }
    // One box covers all failures: each path on a line of its own, followed by a line with the
    // reason if the result was kPdfNoPage.
    std::string text = LanguageText(TextId::ReportNotGenerated);
    for (const auto& [path, result] : failed)
        text += "\n" + path +
                (result == kPdfNoPage ? "\n" + LanguageText(TextId::ReportHasNoPage) : "");
    ShowBox(text, TextId::Error, BoxKind::Error);
}

ReportShown OpenGenericReport(const ReportRequest& request) {
    auto* panel = new CBrantixRepDlg(request.page);
    // Both fields must be set before LoadFileList, which splits the list and passes the folder on
    // to the read.
    panel->m_strFileList = request.fileList;
    panel->m_strFolder = request.folder;
    if (!panel->LoadFileList()) {
        // No read has been started and the panel has not been shown, so it can be deleted
        // directly.
        delete panel;
        return {};
    }
    panel->setGeometry(request.frame);
    panel->show();
    // The read may still be running here. If the file is refused, the panel deletes itself later,
    // so the caller cannot count on this pointer staying valid.
    return {true, panel};
}
