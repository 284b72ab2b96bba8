#include "ui/editors/CSVEditor.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobFailure.h"
#include "core/ListSeparator.h"
#include "core/RegularFile.h"
#include "core/UserPrompts.h"
#include "ui/editors/CsvFileRead.h"
#include "ui/editors/CsvTableModel.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool EndsWithCsv(const std::string& path) {
    if (path.size() < 3)
        return false;
    std::string end = path.substr(path.size() - 3);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == "csv";
}

void ShowError(const std::string& text) {
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

void ShowOpenFailure(const std::string& reason) {
    WriteLog("Unable to open the CSV file " + reason);
    ShowError(reason);
}

} // namespace

CCSVEditor::CCSVEditor(QWidget* parent) : QDialog(parent) {
    setObjectName("CSVViewer");
    setWindowTitle(UiText(TextId::CsvViewer));
    m_model = new CsvTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName("Table");
    m_table->setModel(m_model);
    m_table->setShowGrid(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ReadProgress");
    m_progress->setTextVisible(false);
    m_progress->hide();
    auto* open = new ThemeButton(this);
    open->setObjectName("Open");
    open->setText(UiText(TextId::Open));
    open->setDefault(true);
    m_open = open;
    auto* exit = new ThemeButton(this);
    exit->setObjectName("Exit");
    exit->setText(UiText(TextId::Exit));
    exit->setAutoDefault(false);
    for (ThemeButton* button : {open, exit}) {
        button->SetSkin("Tahoma", 1);
        button->setMinimumSize(75, 23);
    }
    connect(open, &QPushButton::clicked, this, &CCSVEditor::OnBnClickedOpen);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addStretch(1);
    buttons->addWidget(open);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(760, 420);
    WriteLog("CSV Viewer started");
}

void CCSVEditor::OnBnClickedOpen() {
    if (IsReading())
        return;
    const std::string separator = ListSeparator();
    const std::optional<std::string> chosen = Prompts().ChooseOpenFile(
        FileChoice{UiText(TextId::Open).toStdString(), {}, "CSV Files(*.csv)", {}});
    if (!chosen)
        return;
    m_model->Show({});
    if (!EndsWithCsv(*chosen)) {
        ShowError(LanguageText(TextId::ChooseCsvFile));
    } else if (const std::string problem = RegularFileProblem(*chosen); !problem.empty()) {
        ShowOpenFailure(*chosen + ": " + problem);
    } else {
        WriteLog("CSV Viewer file selected");
        m_filePath = *chosen;
        StartRead(*chosen, separator.empty() ? ',' : separator.front());
        return;
    }
    WriteLog("CSV file loading finished");
}

void CCSVEditor::StartRead(const std::string& path, char separator) {
    const bool started = m_readSlot.Start(
        std::make_unique<CsvFileReadJob>(path, separator),
        [this](CsvFileReadJob& finished, JobOutcome outcome) { OnRead(finished, outcome); },
        [this](const JobProgress& progress) {
            m_progress->setRange(0, progress.total);
            m_progress->setValue(progress.done);
        });
    if (started)
        SetReading(true);
}

void CCSVEditor::OnRead(CsvFileReadJob& job, JobOutcome outcome) {
    SetReading(false);
    if (outcome == JobOutcome::Failed) {
        ShowJobFailure(job);
    } else if (!job.Failure().empty()) {
        ShowOpenFailure(job.Failure());
    } else {
        m_model->Show(std::move(job.Table()));
        WriteLog("CSV file successfully opened");
    }
    WriteLog("CSV file loading finished");
}

void CCSVEditor::SetReading(bool reading) {
    m_open->setEnabled(!reading);
    m_progress->setValue(0);
    m_progress->setVisible(reading);
}

void CCSVEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnBnClickedOpen();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCSVEditor::closeEvent(QCloseEvent* event) {
    m_readSlot.RequestStop();
    WriteLog("CSV Viewer closed");
    QDialog::closeEvent(event);
}
