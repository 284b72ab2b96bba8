/*
 * Shows certificate rows in a two-column table and keeps m_arrValues in step with the value
 * column, so the rows can be saved or returned without reading the table again. Edits flow from a
 * cell to the vector through itemChanged; a loaded file flows the other way, into the vector and
 * then through ShowValues(). The row count picks the form, and with it whether the user chooses a
 * file or a fixed path is used. AskRows() runs the window and returns the vector when it was
 * accepted.
 */
#include "ui/reports/ReportInfoDlg.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "reports/CertificateInfo.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/WindowModal.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// The bracketed pairs accept the extension in any mix of upper and lower case, also where file
// matching is case-sensitive.
const char* const kXmlFilter = "XML file (*.[xX][mM][lL])";

// Limits the length of what is typed into a value cell. Text set from code, as in ShowValues(),
// does not pass through an editor and so is not cut here.
class ValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class picks the editor from the cell's data; one that is not a line edit is
        // returned unchanged.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setMaxLength(CReportInfoDlg::kValueMaxLength);
        }
        return editor;
    }
};

void ShowBox(TextId text, TextId caption, BoxKind kind) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(caption), kind, BoxButtons::Ok);
}

std::string ConfigFolder() {
    return std::filesystem::path(GenericCertificatePath()).parent_path().string();
}

} // namespace

// The initialisers rely on the declaration order in the class: m_arrNames must come before
// m_arrValues, which takes its size from it. Values start as empty strings, one per name.
CReportInfoDlg::CReportInfoDlg(int rowCount, QWidget* parent)
    : QDialog(parent), m_nRowCount(CertificateRowCount(rowCount)),
      m_arrNames(CertificateRowNames(rowCount)), m_arrValues(m_arrNames.size()) {
    setWindowTitle(UiText(TextId::CertificateCaption));
    const int nameWidth = m_nRowCount == kGenericCertificateRows ? 180 : 260;
    m_list = new QTableWidget(static_cast<int>(m_arrNames.size()), 2, this);
    m_list->setObjectName("infoList");
    m_list->setHorizontalHeaderLabels(
        {UiText(TextId::CertificateName), UiText(TextId::CertificateValue)});
    m_list->verticalHeader()->hide();
    m_list->setColumnWidth(0, nameWidth);
    m_list->setColumnWidth(1, 200);
    m_list->setFont(QFont("Courier New", 10));
    // The view does not take ownership of a delegate, so the list is made its parent to have it
    // freed.
    m_list->setItemDelegateForColumn(1, new ValueDelegate(m_list));
    // CurrentChanged opens the editor as soon as a cell becomes current, so moving through the
    // values with the keyboard needs no extra key.
    m_list->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    for (int row = 0; row < m_list->rowCount(); ++row) {
        auto* name = new QTableWidgetItem(QString::fromStdString(m_arrNames[row]));
        // Leaving out ItemIsEditable makes the name column read-only despite the edit triggers.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_list->setItem(row, 0, name);
        m_list->setItem(row, 1, new QTableWidgetItem(QString()));
    }
    // Connected after the table is filled, so the blank starting items do not run it. The signal
    // also fires for column 0, hence the check.
    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 1) {
            m_arrValues[item->row()] = item->text().toStdString();
        }
    });
    m_list->setMinimumWidth(nameWidth + 204);

    auto* load = new QPushButton(UiText(TextId::CertificateLoadFromFile), this);
    auto* save = new QPushButton(UiText(TextId::CertificateSaveToFile), this);
    auto* done = new QPushButton(UiText(TextId::CertificateDone), this);
    load->setObjectName("loadButton");
    save->setObjectName("saveButton");
    done->setObjectName("doneButton");
    done->setDefault(true);
    connect(load, &QPushButton::clicked, this, &CReportInfoDlg::OnLoadFromFile);
    connect(save, &QPushButton::clicked, this, &CReportInfoDlg::OnSaveToFile);
    // No copying is needed on accept, because the vector already follows the cells.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(UiText(TextId::CertificatePrompt), this));
    layout->addWidget(m_list);
    layout->addLayout(buttons);
}

void CReportInfoDlg::keyPressEvent(QKeyEvent* event) {
    // Escape must not discard the typed rows. The close box still rejects the window, which
    // AskRows() reports as nullopt.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Indexes the vector by table row, so m_arrValues must be at least as long as the list. Setting a
// text fires itemChanged, which writes the same value back into the vector.
void CReportInfoDlg::ShowValues() {
    for (int row = 0; row < m_list->rowCount(); ++row) {
        m_list->item(row, 1)->setText(QString::fromStdString(m_arrValues[row]));
    }
}

void CReportInfoDlg::OnLoadFromFile() {
    std::string path = NimboCertificatePath();
    // Only the generic form asks for a file; the other one goes straight to the installation
    // certificate's path.
    if (m_nRowCount == kGenericCertificateRows) {
        const std::optional<std::string> chosen = Prompts().ChooseOpenFile(FileChoice{
            UiText(TextId::CertificateLoadFromFile).toStdString(), ConfigFolder(), kXmlFilter, {}});
        // Dismissing the chooser does not end the load: the standard generic file is read instead.
        path = chosen.value_or(GenericCertificatePath());
    }
    const CertificateLoad load = LoadCertificateRows(path, m_nRowCount);
    if (!load.ok) {
        Prompts().ShowMessage(load.error, LanguageText(TextId::Error), BoxKind::Error,
                              BoxButtons::Ok);
        return;
    }
    // Replaced only after a successful load, so a file that fails to read leaves the typed values
    // as they were.
    m_arrValues = load.rows;
    ShowValues();
    ShowBox(TextId::CertificateLoaded, TextId::CertificateInfoCaption, BoxKind::Information);
}

void CReportInfoDlg::OnSaveToFile() {
    std::optional<std::string> path = NimboCertificatePath();
    if (m_nRowCount == kGenericCertificateRows) {
        // The chooser starts at the standard generic file. A dismissed chooser leaves the path
        // empty.
        path =
            Prompts().ChooseSaveFile(FileChoice{UiText(TextId::CertificateSaveToFile).toStdString(),
                                                GenericCertificatePath(), kXmlFilter, "xml"});
    }
    // SaveCertificateRows() signals success with 0. With no path it is not called, and the user
    // gets the not-saved message, the same as for a failed write.
    if (path && SaveCertificateRows(*path, m_nRowCount, m_arrValues) == 0) {
        ShowBox(TextId::CertificateSaved, TextId::CertificateInfoCaption, BoxKind::Information);
        return;
    }
    ShowBox(TextId::CertificateNotSaved, TextId::Error, BoxKind::Error);
}

// A closed window gives nullopt, while DONE on untouched rows gives a vector of empty strings, so
// callers can tell the two apart. The parent is a plain pointer and must still exist when this is
// called.
std::optional<std::vector<std::string>> ReportInfoDialogSource::AskRows(int rowCount) {
    CReportInfoDlg dialog(rowCount, m_parent);
    if (ExecModalToItsWindow(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.m_arrValues;
}
