#include "ui/reports/Tdt2006Dlg.h"

#include "core/EquipmentInfo.h"
#include "core/ReplaceFile.h"
#include "core/UserPrompts.h"
#include "reports/RegulatoryRules.h"
#include "reports/ReportTexts.h"
#include "ui/reports/BranchType.h"
#include "ui/reports/DataloggerBoxes.h"
#include "ui/reports/DataloggerReadJob.h"
#include "ui/reports/ObservationDlg.h"
#include "ui/reports/RegulatoryGeometry.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/widgets/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr int kMinimumWidth = 720;
// The file's serial number and date: where they start, and their widths at the least.
constexpr QRect kSerialArea(300, 4, 200, 22);
constexpr int kDateWidth = 210;
constexpr int kHeaderGap = 10;

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

// The reason part of a replace failure ("what: reason").
std::string SystemReason(const std::string& reason) {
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
    m_generate->setGeometry(560, 26, 150, 26);
    m_generate->setToolTip(UiText(TextId::GenerateReportTip));
    m_generate->setAutoDefault(false);
    connect(m_generate, &QPushButton::clicked, this, &CTdt2006Dlg::OnBnClickedGenerateReport);
    // Over the file and output rows while a job runs.
    m_jobBar = new ReportJobBar(this);
    m_jobBar->setGeometry(0, 2, 710, 54);
    connect(m_fileCombo, &QComboBox::activated, this, &CTdt2006Dlg::OnCbnSelchangeFile);
}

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
    return [report = m_pReport, folder = m_strFolder, name = m_strCurrentFile] {
        return report->ParseDataloggerFile(folder, name);
    };
}

void CTdt2006Dlg::Start(BranchType* branchPage, QCheckBox* block) {
    m_pBranchPage = branchPage;
    m_pBlock = block;
    m_pReport->SetObservationSource(nullptr);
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
    if (plan != kTerrestrialPlan && plan != kSatellitePlan) {
        return;
    }
    m_planLabel->setText(
        UiText(plan == kTerrestrialPlan ? TextId::Terrestrial : TextId::Satellite));
    m_ifTest->setChecked(false);
    m_ifTest->setVisible(ShowsIfTestBox(m_nReportType, plan));
}

void CTdt2006Dlg::CheckOutputBoxes() {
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
    m_date->setGeometry(m_serial->geometry().right() + 1 + kHeaderGap, kSerialArea.y(),
                        std::max(kDateWidth, m_date->sizeHint().width()), kSerialArea.height());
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

void CTdt2006Dlg::DestroyGrid() {
    delete m_grid;
    delete m_title;
    delete m_bar;
    m_grid = nullptr;
    m_title = nullptr;
    m_bar = nullptr;
    for (QComboBox* selector : m_selectors) {
        delete selector;
    }
    for (QLineEdit* box : m_broadcast) {
        delete box;
    }
    m_selectors.clear();
    m_broadcast.clear();
}

void CTdt2006Dlg::BuildMeasurementGrid() {
    DestroyGrid();
    CheckOutputBoxes();
    const DataloggerStore& store = m_pReport->Store();
    const int channels = static_cast<int>(store.ChannelCount());
    const int points = static_cast<int>(store.TestPointCount());
    const int width = kRegulatoryColumnWidth * channels;
    m_title = new QLabel(UiText(TextId::ReportChannel), this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet("color: #0000FF; font: bold 11pt 'Arial';");
    // As tall as its font needs, standing on the bar.
    m_title->ensurePolished();
    const int titleHeight = std::max(m_title->fontMetrics().height(), 15);
    m_title->setGeometry(0, kRegulatoryTitleTop + 15 - titleHeight, std::max(width, 1),
                         titleHeight);
    m_bar = new QLabel(this);
    m_bar->setGeometry(0, kRegulatoryTitleTop + 15, std::max(width, 1), 3);
    m_bar->setStyleSheet("background: #FF0000;");
    for (int c = 0; c < channels; ++c) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString("broadcast%1").arg(c));
        box->setGeometry(kRegulatoryColumnWidth * c, kRegulatoryBroadcastTop,
                         kRegulatoryColumnWidth, 20);
        box->setToolTip(UiText(TextId::BroadcastNameTip));
        m_broadcast.push_back(box);
    }
    m_grid = new QTableWidget(points, channels, this);
    m_grid->setObjectName("measurementGrid");
    m_grid->setGeometry(0, kRegulatoryGridTop, std::max(width, 1) + 2,
                        RegulatoryGridHeight(points));
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setFixedHeight(kRegulatoryHeaderHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(kRegulatoryRowHeight);
    m_grid->horizontalHeader()->setDefaultSectionSize(kRegulatoryColumnWidth);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFont(QFont("Courier New", 10));
    m_grid->setStyleSheet("QTableWidget { background: rgb(0, 255, 100); }");
    QStringList names;
    for (const DataloggerChannel& channel : store.channels) {
        names << QString::fromStdString(channel.strName);
    }
    m_grid->setHorizontalHeaderLabels(names);
    CreateColumnSelectors();
    FillAllColumns();
    for (QWidget* widget : std::initializer_list<QWidget*>{m_title, m_bar, m_grid}) {
        widget->show();
    }
    for (QWidget* widget : m_broadcast) {
        widget->show();
    }
    for (QWidget* widget : m_selectors) {
        widget->show();
    }
    setFixedSize(std::max({width + 12, kMinimumWidth, m_date->geometry().right() + 1}),
                 kRegulatoryGridTop + RegulatoryGridHeight(points) + 10);
    emit GridRebuilt();
}

void CTdt2006Dlg::CreateColumnSelectors() {
    const DataloggerStore& store = m_pReport->Store();
    for (int c = 0; c < static_cast<int>(store.ChannelCount()); ++c) {
        auto* selector = new QComboBox(this);
        selector->setObjectName(QString("selector%1").arg(c));
        selector->setGeometry(kRegulatoryColumnWidth * c, kRegulatorySelectorTop,
                              kRegulatoryColumnWidth, 22);
        selector->setToolTip(UiText(TextId::ChooseMeasurementTip));
        for (int i = 0; i < store.KindCount(c); ++i) {
            const std::string name =
                KindChooserName(store.Slot(c, i), store.channels[c].strStandard);
            if (!name.empty()) {
                selector->addItem(QString::fromStdString(name), i);
            }
        }
        selector->setCurrentIndex(selector->count() > 0 ? 0 : -1);
        connect(selector, &QComboBox::activated, this, [this, c] { OnColumnSelChange(c); });
        m_selectors.push_back(selector);
    }
}

void CTdt2006Dlg::FillColumn(const std::string& name, int channel) {
    const int kind = KindOfChooserName(name);
    if (kind < 0) {
        return;
    }
    const DataloggerStore& store = m_pReport->Store();
    for (int t = 0; t < static_cast<int>(store.TestPointCount()); ++t) {
        m_grid->setItem(t, channel,
                        new QTableWidgetItem(QString::fromStdString(store.KindText(
                            kind, static_cast<size_t>(t), static_cast<size_t>(channel)))));
    }
}

void CTdt2006Dlg::FillAllColumns() {
    for (size_t c = 0; c < m_selectors.size(); ++c) {
        FillColumn(m_selectors[c]->currentText().toStdString(), static_cast<int>(c));
    }
}

void CTdt2006Dlg::OnColumnSelChange(int channel) {
    m_grid->clearContents();
    if (!m_pBlock || !m_pBlock->isChecked()) {
        FillAllColumns();
        return;
    }
    const int kind = KindOfChooserName(Selector(channel)->currentText().toStdString());
    for (size_t c = 0; c < m_selectors.size(); ++c) {
        QComboBox* selector = m_selectors[c];
        for (int item = 0; item < selector->count() && kind >= 0; ++item) {
            if (KindOfChooserName(selector->itemText(item).toStdString()) == kind) {
                const QSignalBlocker blocker(selector);
                selector->setCurrentIndex(item);
                break;
            }
        }
        FillColumn(selector->currentText().toStdString(), static_cast<int>(c));
    }
}

void CTdt2006Dlg::OnCbnSelchangeFile(int index) {
    if (index == m_nLastFileIndex || index < 0 ||
        index >= static_cast<int>(m_arrFileNames.size())) {
        return;
    }
    const std::string name = m_arrFileNames[static_cast<size_t>(index)];
    if (!CheckDataloggerFile(m_strFolder, name)) {
        m_fileCombo->setCurrentIndex(m_nLastFileIndex);
        return;
    }
    auto report = std::make_shared<CTdtReports>();
    StartDataloggerRead(
        m_readSlot, *m_jobBar, name,
        [report, folder = m_strFolder, name] { return report->ParseDataloggerFile(folder, name); },
        [this, index, report] { ShowReadFile(index, report); },
        [this] {
            // The user was told; the page goes, the frame stays open without it.
            DestroyGrid();
            if (m_pBranchPage) {
                m_pBranchPage->Clear();
            }
            hide();
            emit GridRebuilt();
        });
}

void CTdt2006Dlg::ShowReadFile(int index, std::shared_ptr<CTdtReports> read) {
    m_strCurrentFile = m_arrFileNames[static_cast<size_t>(index)];
    DestroyGrid();
    if (m_pBranchPage) {
        m_pBranchPage->Clear();
    }
    m_pReport = std::move(read);
    UpdateHeaderLabels();
    ShowPlanKind();
    BuildMeasurementGrid();
    if (m_pBranchPage) {
        m_pBranchPage->BuildBranchGrid(m_pReport->Store());
    }
    m_nLastFileIndex = index;
    emit GridRebuilt();
}

ReportWriteJob::Writer CTdt2006Dlg::CsvWriter(const std::string& path,
                                              std::shared_ptr<std::optional<std::string>> error) {
    const bool shown = m_shown->isChecked();
    if (shown) {
        for (size_t c = 0; c < m_selectors.size(); ++c) {
            const QVariant slot = m_selectors[c]->currentData();
            m_pReport->m_nShownKind[c] = slot.isValid() ? slot.toInt() : kNoShownKind;
        }
    }
    return {path, [report = m_pReport, file = m_strCurrentFile, shown, path, error] {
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
    for (QLineEdit* box : m_broadcast) {
        m_pReport->m_strBroadcastName.push_back(box->text().toStdString());
    }
    const std::string path = base + (WritesXml(m_nReportType) ? ".xml" : ".pdf");
    auto observations = std::make_shared<ObservationDialogSource>(this);
    return {path, [report = m_pReport, kind = m_nReportType, base, observations] {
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
    bool valid = false;
    if ((m_pdf->isChecked() || m_xml->isChecked()) && m_pBranchPage) {
        const int failure =
            ValidateGridInput(*m_pReport, m_pBranchPage->Choices(), m_ifTest->isChecked());
        if (failure != 0) {
            ShowError(static_cast<TextId>(failure));
        }
        valid = failure == 0;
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
        writers.push_back(RegulatoryWriter(base));
    }
    StartReportWrite(m_writeSlot, *m_jobBar, std::move(writers),
                     [this, valid, csvError, base](const ReportWriteJob& job) {
                         if (job.Stopped()) {
                             return;
                         }
                         const int result = job.Results().empty() ? 1 : job.Results().back().result;
                         for (const ReportBox& box : GenerateBoxes(m_nReportType, valid, result,
                                                                   *csvError, base + ".csv")) {
                             Prompts().ShowMessage(box.text, LanguageText(box.caption), box.kind,
                                                   BoxButtons::Ok);
                         }
                     });
}
