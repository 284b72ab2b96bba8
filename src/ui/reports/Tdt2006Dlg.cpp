/*
 * Shows the measurements of datalogger files as a grid with a kind drop-down over each channel,
 * and writes them as CSV and as a PDF or XML report. TakeSelectedFiles comes first, then the
 * function from FirstFileReader must have filled m_pReport, then Start builds the grid from it.
 * Another file is read into a report object of its own, which ShowReadFile swaps in, so the page
 * keeps the old one until the read is done. Generate copies the choices from the controls into the
 * report and hands writers to a background run.
 */
#include "ui/reports/Tdt2006Dlg.h"

#include "core/EquipmentInfo.h"
#include "core/ReplaceFile.h"
#include "core/UserPrompts.h"
#include "reports/RegulatoryRules.h"
#include "reports/ReportTexts.h"
#include "ui/reports/BranchType.h"
#include "ui/reports/DataloggerBoxes.h"
#include "ui/reports/DataloggerReadJob.h"
#include "ui/reports/MeasurementBox.h"
#include "ui/reports/MeasurementTableModel.h"
#include "ui/reports/ObservationDlg.h"
#include "ui/reports/RegulatoryGeometry.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/widgets/BoxModel.h"
#include "ui/widgets/BoxTable.h"
#include "ui/widgets/LineHeight.h"
#include "ui/widgets/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>

namespace {

// Three rows over the grid, none wider than this, so that a report framed beside the branch page
// shows every control without scrolling on a screen of 1024 pixels.
constexpr int kMinimumWidth = 560;
// The file's serial number and date: where they start, and their widths at the least.
constexpr QRect kSerialArea(0, 56, 200, 22);
constexpr int kDateWidth = 210;
constexpr int kHeaderGap = 10;
constexpr int kBroadcastHeight = kRegulatorySelectorTop - kRegulatoryBroadcastTop;
constexpr int kSelectorHeight = 22;

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

// The reason part of a replace failure ("what: reason").
std::string SystemReason(const std::string& reason) {
    // The last ": " counts: "a.csv: rename: access denied" gives "access denied", and a text
    // without one comes back whole.
    const size_t at = reason.rfind(": ");
    return at == std::string::npos ? reason : reason.substr(at + 2);
}

} // namespace

CTdt2006Dlg::CTdt2006Dlg(QWidget* parent)
    : QWidget(parent), m_pReport(std::make_shared<CTdtReports>()) {
    setObjectName("reportPage");
    BuildControls();
}

CTdt2006Dlg::~CTdt2006Dlg() = default;

void CTdt2006Dlg::BuildControls() {
    m_fileCombo = new QComboBox(this);
    m_fileCombo->setObjectName("fileCombo");
    m_fileCombo->setGeometry(0, 4, 180, 22);
    m_fileCombo->setToolTip(UiText(TextId::ChooseBlockTip));
    m_planLabel = new QLabel(this);
    m_planLabel->setGeometry(190, 4, 100, 22);
    m_serial = new QLabel(this);
    m_date = new QLabel(this);
    QFont bold("Arial", 11, QFont::Bold);
    m_serial->setFont(bold);
    m_date->setFont(bold);
    m_serial->setStyleSheet("color: #848484;");
    m_date->setStyleSheet("color: #848484;");
    PlaceHeaderLabels();

    m_csv = new QCheckBox(UiText(TextId::OutputCsv), this);
    m_csv->setGeometry(0, 30, 60, 22);
    m_csv->setToolTip(UiText(TextId::WriteCsvTip));
    m_pdf = new QCheckBox(UiText(TextId::OutputPdf), this);
    m_pdf->setGeometry(64, 30, 60, 22);
    m_pdf->setToolTip(UiText(TextId::WritePdfTip));
    // In the same place as the PDF box; CheckOutputBoxes shows one of the two.
    m_xml = new QCheckBox(UiText(TextId::OutputXml), this);
    m_xml->setGeometry(64, 30, 60, 22);
    m_xml->setToolTip(UiText(TextId::WriteXmlTip));
    m_all = new QRadioButton(UiText(TextId::AllMeasurement), this);
    m_all->setGeometry(130, 30, 130, 22);
    m_shown = new QRadioButton(UiText(TextId::ShownMeasurement), this);
    m_shown->setGeometry(262, 30, 150, 22);
    m_all->setToolTip(UiText(TextId::AllOrShownTip));
    m_shown->setToolTip(UiText(TextId::AllOrShownTip));
    m_ifTest = new QCheckBox(UiText(TextId::SatIfTest), this);
    m_ifTest->setGeometry(414, 30, 142, 22);
    m_ifTest->setToolTip(UiText(TextId::SatIfTestTip));
    m_generate = new QPushButton(UiText(TextId::GenerateReport), this);
    m_generate->setObjectName("generateButton");
    m_generate->setGeometry(300, 2, 150, 26);
    m_generate->setToolTip(UiText(TextId::GenerateReportTip));
    m_generate->setAutoDefault(true); // Return presses it, as in a dialog
    connect(m_generate, &QPushButton::clicked, this, &CTdt2006Dlg::OnBnClickedGenerateReport);
    // Over the rows above the grid while a job runs.
    m_jobBar = new ReportJobBar(this);
    // From 2 down to 78, the lower edge of the serial number's row (56 + 22).
    m_jobBar->setGeometry(0, 2, kMinimumWidth, 76);
    // `activated` comes from the user's choice only, so setCurrentIndex in Start and
    // OnCbnSelchangeFile starts no read.
    connect(m_fileCombo, &QComboBox::activated, this, &CTdt2006Dlg::OnCbnSelchangeFile);
}

// Made once the page stands in its frame, whose fonts they take; another file is shown by
// resetting their models.
void CTdt2006Dlg::BuildGridControls() {
    m_title = new QLabel(UiText(TextId::ReportChannel), this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet("color: #0000FF; font: bold 11pt 'Arial';");
    m_bar = new QLabel(this);
    m_bar->setStyleSheet("background: #FF0000;");
    m_heads = new BoxModel(this);
    m_headTable = new BoxTable(this);
    m_headTable->setObjectName("columnHeads");
    m_headTable->SetCellSize(kRegulatoryColumnWidth, kSelectorHeight);
    m_headTable->SetBoxes(m_heads);
    // Only the measurement row changes what the grid shows; broadcast names are read when a report
    // is generated.
    connect(m_heads, &BoxModel::Picked, this, [this](int row, int channel) {
        if (row == kMeasurementRow)
            OnColumnSelChange(channel);
    });
    m_gridModel = new MeasurementTableModel(m_pReport, {}, this,
                                            MeasurementTableModel::TestPointColumn::None);
    m_grid = new QTableView(this);
    m_grid->setObjectName("measurementGrid");
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setFixedHeight(kRegulatoryHeaderHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(kRegulatoryRowHeight);
    m_grid->horizontalHeader()->setDefaultSectionSize(kRegulatoryColumnWidth);
    // BuildMeasurementGrid sizes the grid for its channels and test points, so it has no scroll
    // bars of its own.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFont(QFont("Courier New", 10));
    m_grid->setStyleSheet("QTableView { background: rgb(0, 255, 100); }");
    m_grid->setModel(m_gridModel);
}

// Must run before FirstFileReader and Start, which use the names set here. An empty list returns
// false and leaves the current file as it was.
bool CTdt2006Dlg::TakeSelectedFiles() {
    m_arrFileNames = SplitFileList(m_strFileList);
    if (m_arrFileNames.empty()) {
        return false;
    }
    m_strCurrentFile = m_arrFileNames.front();
    m_nLastFileIndex = 0;
    return true;
}

std::function<DataloggerRead()> CTdt2006Dlg::FirstFileReader() const {
    // Holds copies and a shared report instead of `this`, so it can run on another thread and even
    // after the page has gone.
    return [report = m_pReport, folder = m_strFolder, name = m_strCurrentFile] {
        return report->ParseDataloggerFile(folder, name);
    };
}

// Expects the first file already parsed into m_pReport. Both pointers may be null: without a
// branch page no branch grid is built and no PDF or XML is written, without the check box a choice
// stays in its own column.
void CTdt2006Dlg::Start(BranchType* branchPage, QCheckBox* block) {
    m_pBranchPage = branchPage;
    m_pBlock = block;
    m_pReport->SetObservationSource(nullptr);
    BuildGridControls();
    for (const std::string& name : m_arrFileNames) {
        m_fileCombo->addItem(QString::fromStdString(name));
    }
    m_fileCombo->setCurrentIndex(0);
    m_ifTest->setChecked(false);
    ShowPlanKind();
    m_csv->setChecked(true);
    m_all->setChecked(true);
    BuildMeasurementGrid();
    if (m_pBranchPage) {
        m_pBranchPage->BuildBranchGrid(m_pReport->Store());
    }
    UpdateHeaderLabels();
}

void CTdt2006Dlg::ShowPlanKind() {
    const int plan = m_pReport->PlanKind();
    // Another plan kind keeps the label and the box as they are.
    if (plan != kTerrestrialPlan && plan != kSatellitePlan) {
        return;
    }
    m_planLabel->setText(
        UiText(plan == kTerrestrialPlan ? TextId::Terrestrial : TextId::Satellite));
    // Cleared even when the box is about to be hidden, as Generate reads its state without asking
    // whether it is visible.
    m_ifTest->setChecked(false);
    m_ifTest->setVisible(ShowsIfTestBox(m_nReportType, plan));
}

void CTdt2006Dlg::CheckOutputBoxes() {
    // Runs for each file shown, so it puts the formats back to their defaults. The hidden one of
    // PDF and XML is also unchecked, since Generate looks at the check state alone.
    const bool xml = WritesXml(m_nReportType);
    m_pdf->setVisible(!xml);
    m_pdf->setChecked(!xml);
    m_xml->setVisible(xml);
    m_xml->setChecked(xml);
    m_csv->setChecked(true);
    if (m_pBlock) {
        m_pBlock->setChecked(true);
    }
}

void CTdt2006Dlg::UpdateHeaderLabels() {
    ShowHeaderTexts();
    PlaceHeaderLabels();
}

// Each as wide as its text needs.
void CTdt2006Dlg::PlaceHeaderLabels() {
    m_serial->setGeometry(kSerialArea.x(), kSerialArea.y(),
                          std::max(kSerialArea.width(), m_serial->sizeHint().width()),
                          kSerialArea.height());
    // right() is the last pixel inside, hence the + 1: with short texts the serial number covers 0
    // to 199, the date starts at 210 and ends at 419, and the page is at least 420 wide.
    m_date->setGeometry(m_serial->geometry().right() + 1 + kHeaderGap, kSerialArea.y(),
                        std::max(kDateWidth, m_date->sizeHint().width()), kSerialArea.height());
    // Never narrows the page: Start calls this after BuildMeasurementGrid has set the size, and a
    // wide grid would be cut off.
    setFixedWidth(std::max(width(), m_date->geometry().right() + 1));
}

void CTdt2006Dlg::ShowHeaderTexts() {
    const DataloggerIdentification& id = m_pReport->Store().id;
    if (id.byIdLength == 0) {
        return;
    }
    m_serial->setText(QString::fromStdString("S/N : " + id.strSerial));
    const std::string date = RecordingDateText(id);
    m_date->setText(date.empty() ? QString() : QString::fromStdString("Date : " + date));
}

void CTdt2006Dlg::BuildMeasurementGrid() {
    CheckOutputBoxes();
    const DataloggerStore& store = m_pReport->Store();
    const int channels = static_cast<int>(store.ChannelCount());
    const int points = static_cast<int>(store.TestPointCount());
    const int width = std::max(kRegulatoryColumnWidth * channels, 1);
    // As tall as its font needs, standing on the bar.
    const int titleHeight = LineHeight(m_title);
    // The lower edge stays put while the font's height varies: a title 18 high starts at
    // kRegulatoryTitleTop - 3 and ends at + 15, where the bar begins.
    m_title->setGeometry(0, kRegulatoryTitleTop + 15 - titleHeight, width, titleHeight);
    m_bar->setGeometry(0, kRegulatoryTitleTop + 15, width, 3);
    // Before FillAllColumns, which reads the kinds from these drop-downs.
    FillColumnHeads();
    m_headTable->setGeometry(0, kRegulatoryBroadcastTop, width, kBroadcastHeight + kSelectorHeight);
    QStringList names;
    for (const DataloggerChannel& channel : store.channels) {
        names << QString::fromStdString(channel.strName);
    }
    m_gridModel->Show(m_pReport, names);
    m_grid->setGeometry(0, kRegulatoryGridTop, width + 2, RegulatoryGridHeight(points));
    FillAllColumns();
    // The date's edge is included because this replaces the width that PlaceHeaderLabels may have
    // set; otherwise a long serial number could push the date out of the page.
    setFixedSize(std::max({kRegulatoryColumnWidth * channels + 12, kMinimumWidth,
                           m_date->geometry().right() + 1}),
                 kRegulatoryGridTop + RegulatoryGridHeight(points) + 10);
    emit GridRebuilt();
}

// Every broadcast name empty; each measurement drop-down lists the kinds of its channel that
// have a name, the first shown.
void CTdt2006Dlg::FillColumnHeads() {
    const DataloggerStore& store = m_pReport->Store();
    const QString broadcastTip = UiText(TextId::BroadcastNameTip);
    const QString measurementTip = UiText(TextId::ChooseMeasurementTip);
    m_heads->Reset(2, static_cast<int>(store.ChannelCount()), [&](int row, int c) {
        if (row == kMeasurementRow) {
            return MeasurementBox(store, c, measurementTip);
        }
        BoxModel::Cell cell;
        cell.toolTip = broadcastTip;
        return cell;
    });
    m_headTable->verticalHeader()->resizeSection(kBroadcastRow, kBroadcastHeight);
}

// Each column shows the kind its drop-down names.
void CTdt2006Dlg::FillAllColumns() {
    std::vector<int> kinds;
    for (int c = 0; c < m_heads->columnCount(); ++c) {
        // A name that stands for no kind, as a negative result says, leaves its column with
        // kNoKind.
        const int kind = KindOfChooserName(m_heads->Text(kMeasurementRow, c).toStdString());
        kinds.push_back(kind < 0 ? MeasurementTableModel::kNoKind : kind);
    }
    m_gridModel->ShowKinds(std::move(kinds));
}

void CTdt2006Dlg::OnColumnSelChange(int channel) {
    const int kind = KindOfChooserName(m_heads->Text(kMeasurementRow, channel).toStdString());
    // With Block checked the picked kind goes to every column that offers it; the others keep
    // theirs. Without it, or when the name is no kind, the loop does not run and only the grid is
    // refreshed.
    for (int c = 0; m_pBlock && m_pBlock->isChecked() && kind >= 0 && c < m_heads->columnCount();
         ++c) {
        const std::vector<BoxModel::Entry>& entries = m_heads->EntriesOf(kMeasurementRow, c);
        // Searched by kind and not by position, as the lists can differ by channel: the same kind
        // may be entry 2 here and entry 0 there.
        const auto same = std::find_if(entries.begin(), entries.end(), [kind](const auto& entry) {
            return KindOfChooserName(entry.text.toStdString()) == kind;
        });
        if (same != entries.end()) {
            m_heads->Choose(kMeasurementRow, c, static_cast<int>(same - entries.begin()));
        }
    }
    FillAllColumns();
}

void CTdt2006Dlg::OnCbnSelchangeFile(int index) {
    if (index == m_nLastFileIndex || index < 0 ||
        index >= static_cast<int>(m_arrFileNames.size())) {
        return;
    }
    const std::string name = m_arrFileNames[static_cast<size_t>(index)];
    if (!CheckDataloggerFile(m_strFolder, name)) {
        // Back to the file still shown, so that the combo and the grid agree.
        m_fileCombo->setCurrentIndex(m_nLastFileIndex);
        return;
    }
    // A new object, so that the read does not touch the report the grid is showing.
    auto report = std::make_shared<CTdtReports>();
    StartDataloggerRead(
        m_readSlot, *m_jobBar, name,
        [report, folder = m_strFolder, name] { return report->ParseDataloggerFile(folder, name); },
        [this, index, report] { ShowReadFile(index, report); }, [this] { DropFile(); });
}

// The user was told; the page goes, the frame stays open without it.
void CTdt2006Dlg::DropFile() {
    if (m_pBranchPage) {
        m_pBranchPage->Clear();
    }
    hide();
    emit GridRebuilt();
}

void CTdt2006Dlg::ShowReadFile(int index, std::shared_ptr<CTdtReports> read) {
    m_strCurrentFile = m_arrFileNames[static_cast<size_t>(index)];
    // Swapped before the calls below, which read m_pReport; a writer that captured the old report
    // keeps it alive.
    m_pReport = std::move(read);
    UpdateHeaderLabels();
    ShowPlanKind();
    BuildMeasurementGrid();
    if (m_pBranchPage) {
        m_pBranchPage->BuildBranchGrid(m_pReport->Store());
    }
    m_nLastFileIndex = index;
    // Sent again, as the one in BuildMeasurementGrid came before the branch page had its new grid.
    emit GridRebuilt();
}

ReportWriteJob::Writer CTdt2006Dlg::CsvWriter(const std::string& path,
                                              std::shared_ptr<std::optional<std::string>> error) {
    // The controls are read here on the GUI thread; the function returned works from copies and
    // the shared report, as it runs on the job's thread.
    const bool shown = m_shown->isChecked();
    if (shown) {
        for (int c = 0; c < m_heads->columnCount(); ++c) {
            m_pReport->m_nShownKind[static_cast<size_t>(c)] =
                m_heads->ChosenValue(kMeasurementRow, c).value_or(kNoShownKind);
        }
    }
    return {path, [report = m_pReport, file = m_strCurrentFile, shown, path, error] {
                // The reason goes out through the shared `error`, which OnBnClickedGenerateReport
                // reads once the run has ended; it stays empty on success.
                const ReplaceResult written = report->WriteCsv(
                    shown ? CsvMeasurements::Shown : CsvMeasurements::All, file, path);
                if (!written) {
                    *error = SystemReason(written.reason);
                }
                return written ? 0 : 1;
            }};
}

// The observations are asked on the window's thread while the writer waits.
ReportWriteJob::Writer CTdt2006Dlg::RegulatoryWriter(const std::string& base) {
    m_pReport->m_bIfTest = m_ifTest->isChecked();
    m_pReport->m_strBroadcastName.clear();
    for (int c = 0; c < m_heads->columnCount(); ++c) {
        m_pReport->m_strBroadcastName.push_back(m_heads->Text(kBroadcastRow, c).toStdString());
    }
    // Names the file for the progress and the lists of written files; the writer itself is given
    // the bare base.
    const std::string path = base + (WritesXml(m_nReportType) ? ".xml" : ".pdf");
    auto observations = std::make_shared<ObservationDialogSource>(this);
    return {path, [report = m_pReport, kind = m_nReportType, base, observations] {
                // Takes the source away on return and also when the writer throws, WriteStopped
                // included, so the report does not keep a pointer to a source that has gone.
                const struct Asking {
                    CTdtReports& report;
                    ~Asking() { report.SetObservationSource(nullptr); }
                } asking{*report};
                report->SetObservationSource(observations.get());
                return RunRegulatoryWriter(*report, kind, base);
            }};
}

void CTdt2006Dlg::OnBnClickedGenerateReport() {
    if (!m_csv->isChecked() && !m_pdf->isChecked() && !m_xml->isChecked()) {
        ShowError(TextId::CheckAnOutputFormat);
        return;
    }
    // A report whose choices break a rule is refused, and with it the whole Generate.
    const bool valid = (m_pdf->isChecked() || m_xml->isChecked()) && m_pBranchPage;
    // Without a branch page there are no choices to check, so no PDF or XML is written.
    if (valid) {
        const int failure =
            ValidateGridInput(*m_pReport, m_pBranchPage->Choices(), m_ifTest->isChecked());
        // Zero means no rule is broken; any other value is the TextId of the message to show.
        if (failure != 0) {
            ShowError(static_cast<TextId>(failure));
            return;
        }
    }
    if (!m_csv->isChecked() && !valid) {
        return;
    }
    const std::optional<std::string> chosen = Prompts().ChooseSaveFile(
        FileChoice{UiText(TextId::GenerateReport).toStdString(), {}, "All Files (*)", {}});
    if (!chosen) {
        return;
    }
    const std::string base = ReportBaseName(*chosen, {".csv", ".pdf", ".xml"});
    auto csvError = std::make_shared<std::optional<std::string>>();
    std::vector<ReportWriteJob::Writer> writers;
    if (m_csv->isChecked()) {
        writers.push_back(CsvWriter(base + ".csv", csvError));
    }
    if (valid) {
        // Added last, because the result read after the run is that of the last writer.
        writers.push_back(RegulatoryWriter(base));
    }
    StartReportWrite(m_writeSlot, *m_jobBar, std::move(writers),
                     [this, valid, csvError, base](const ReportWriteJob& job) {
                         // With both files this is the regulatory report's result, with CSV alone
                         // the CSV's; an empty list counts as 1, a failure.
                         const int result = job.Results().empty() ? 1 : job.Results().back().result;
                         for (const ReportBox& box : GenerateBoxes(m_nReportType, valid, result,
                                                                   *csvError, base + ".csv")) {
                             Prompts().ShowMessage(box.text, LanguageText(box.caption), box.kind,
                                                   BoxButtons::Ok);
                         }
                     });
}
