#include "ui/editors/CSVEditor.h"

#include "core/CsvFields.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/ListSeparator.h"
#include "core/RegularFile.h"
#include "core/TextCodec.h"
#include "core/UserPrompts.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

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

} // namespace

CCSVEditor::CCSVEditor(QWidget* parent) : QDialog(parent) {
    setObjectName("CSVViewer");
    setWindowTitle(UiText(TextId::CsvViewer));
    m_table = new QTableWidget(this);
    m_table->setObjectName("Table");
    m_table->setShowGrid(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    auto* open = new ThemeButton(this);
    open->setObjectName("Open");
    open->setText(UiText(TextId::Open));
    open->setDefault(true);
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
    buttons->addStretch(1);
    buttons->addWidget(open);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(760, 420);
    ResetColumns();
    WriteLog("CSV Viewer started");
}

// Columns go after the ones there, so every row keeps starting at the first column. Their
// width and centring come from the header's defaults: nothing is done once per column but
// giving it its empty title.
void CCSVEditor::AddColumns(int count) {
    const int first = m_table->columnCount();
    m_table->setColumnCount(first + count);
    {
        // One notice for all the titles: the header answers each one over all its columns.
        const QSignalBlocker quiet(m_table->model());
        for (int column = first; column < first + count; ++column)
            m_table->setHorizontalHeaderItem(column, new QTableWidgetItem(QString()));
    }
    m_table->horizontalHeader()->headerDataChanged(Qt::Horizontal, first, first + count - 1);
}

void CCSVEditor::ResetColumns() {
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setColumnCount(0);
    AddColumns(kEmptyColumns);
    m_bColumnsAdded = false;
}

void CCSVEditor::OnBnClickedOpen() {
    const std::string separator = ListSeparator();
    const std::optional<std::string> chosen = Prompts().ChooseOpenFile(
        FileChoice{UiText(TextId::Open).toStdString(), {}, "CSV Files(*.csv)", {}});
    if (!chosen)
        return;
    ResetColumns();
    if (!EndsWithCsv(*chosen)) {
        ShowError(LanguageText(TextId::ChooseCsvFile));
    } else {
        WriteLog("CSV Viewer file selected");
        m_filePath = *chosen;
        ShowFile(*chosen, separator.empty() ? ',' : separator.front());
    }
    WriteLog("CSV file loading finished");
}

void CCSVEditor::ShowFile(const std::string& path, char separator) {
    std::string problem = RegularFileProblem(path);
    std::ifstream file;
    if (problem.empty()) {
        file.open(path, std::ios::binary);
        if (!file)
            problem = std::strerror(errno);
    }
    if (!problem.empty()) {
        const std::string reason = path + ": " + problem;
        WriteLog("Unable to open the CSV file " + reason);
        ShowError(reason);
        return;
    }
    m_table->setUpdatesEnabled(false);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        AddRow(Cp1252ToUtf8(line), separator);
    }
    m_table->setUpdatesEnabled(true);
    WriteLog("CSV file successfully opened");
}

void CCSVEditor::AddRow(const std::string& line, char separator) {
    const std::vector<std::string> fields = SplitCsvFields(line, separator);
    if (const size_t added = AddedColumnsFor(fields.size(), m_bColumnsAdded)) {
        AddColumns(static_cast<int>(added));
        m_bColumnsAdded = true;
    }
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const int shown = std::min(static_cast<int>(fields.size()), m_table->columnCount());
    for (int k = 0; k < shown; ++k) {
        if (k > 0 && fields[static_cast<size_t>(k)].empty())
            continue;
        auto* item = new QTableWidgetItem(QString::fromStdString(fields[static_cast<size_t>(k)]));
        item->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(row, k, item);
    }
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
    WriteLog("CSV Viewer closed");
    QDialog::closeEvent(event);
}
