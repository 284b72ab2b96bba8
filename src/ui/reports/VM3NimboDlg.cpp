/*
 * Drives a modal window that pairs a terrestrial with a satellite file. Choosing a file checks it,
 * reads it in a job, copies the parsed set into that side's data set, and then rebuilds the panes
 * from it. Both sides share one report, whose flat count and source flag say which side supplies
 * the flats. The panes hold on to the report's sets and to each other, so they are deleted,
 * rebuilt and linked again in a fixed order.
 */
#include "ui/reports/VM3NimboDlg.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "ui/reports/DataloggerBoxes.h"
#include "ui/reports/DataloggerReadJob.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/reports/SatTypeNames.h"
#include "ui/reports/VM3FlatType.h"
#include "ui/reports/VM3NimboSatDlg.h"
#include "ui/reports/VM3NimboTerDlg.h"
#include "ui/widgets/FixedWindow.h"
#include "ui/widgets/UiText.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

// Controls must exist before the lists are filled, and the lists before a first file is shown. The
// satellite side comes second, so when both sides have files it ends up as the source of the
// flats: with 8 terrestrial and 5 satellite points the count is 5 and the flag 0.
CVM3NimboDlg::CVM3NimboDlg(std::shared_ptr<CVM3NimboReports> report, const NimboFiles& files,
                           const std::string& folder, const std::string& title, QWidget* parent)
    : QDialog(parent), m_strFolder(folder), m_strTitle(title), m_report(std::move(report)),
      m_ter(std::make_unique<Side>()), m_sat(std::make_unique<Side>()) {
    setObjectName("nimboDialog");
    setWindowTitle(UiText(TextId::NimboCaption));
    BuildControls();
    m_jobBar = new ReportJobBar(this);
    FillFileLists(files);
    m_report->m_TerSet.Clear();
    m_report->m_SatSet.Clear();
    if (m_terFiles->count() > 0) {
        m_ter->flats->setEnabled(true);
        m_ter->flats->setChecked(true);
        // Inserting at the top moves the combo's current item down, so the newest entry has to be
        // selected explicitly. It must be the file whose set is shown next.
        m_terFiles->setCurrentIndex(0);
        m_ter->hasFile = ShowFirstFile(true, files.terrestrial);
        m_report->m_nFlatCount = m_report->m_TerSet.TestPointCount();
        m_report->m_bFlatsFromTerrestrial = 1;
    }
    if (m_satFiles->count() > 0) {
        m_sat->flats->setEnabled(true);
        m_sat->flats->setChecked(true);
        m_satFiles->setCurrentIndex(0);
        m_sat->hasFile = ShowFirstFile(false, files.satellite);
        m_report->m_nFlatCount = m_report->m_SatSet.TestPointCount();
        m_report->m_bFlatsFromTerrestrial = 0;
    }
    m_ter->csv->setEnabled(m_ter->hasFile);
    m_sat->csv->setEnabled(m_sat->hasFile);
    m_terFiles->setEnabled(m_terFiles->count() > 0);
    m_satFiles->setEnabled(m_satFiles->count() > 0);
    RebuildSatellitePane();
    RebuildTerrestrialPane();
    // Connected only after the first selections, which would otherwise start a second read of
    // files already loaded.
    connect(m_terFiles, &QComboBox::currentIndexChanged, this,
            &CVM3NimboDlg::OnTerrestrialFileChanged);
    connect(m_satFiles, &QComboBox::currentIndexChanged, this,
            &CVM3NimboDlg::OnSatelliteFileChanged);
    KeepWindowUnmaximised(this);
    setFixedSize(sizeHint());
}

// The panes read the report's data sets: they go first.
CVM3NimboDlg::~CVM3NimboDlg() {
    // Left to Qt, the panes would be deleted by the base class destructor, after m_report has
    // given up its share of the report.
    delete m_terPane;
    delete m_satPane;
}

void CVM3NimboDlg::FillFileLists(const NimboFiles& files) {
    for (const NimboFiles::Entry& entry : files.entries) {
        if (!entry.found) {
            ShowDataloggerFileMissing(entry.name);
            continue;
        }
        if (!entry.read) {
            ShowDataloggerReadFailure(entry.name, entry.read);
            continue;
        }
        // Each name goes to the top, so entries A, B, C are listed as C, B, A. Files with a plan
        // kind other than 7 or 5 appear in neither list.
        if (entry.planKind == 7) {
            m_terFiles->insertItem(0, QString::fromStdString(entry.name));
        } else if (entry.planKind == 5) {
            m_satFiles->insertItem(0, QString::fromStdString(entry.name));
        }
    }
}

bool CVM3NimboDlg::ShowFirstFile(bool terrestrial, const NimboFiles::First& first) {
    ShowDataloggerReadFailure(first.name, first.read);
    (terrestrial ? m_report->m_TerSet : m_report->m_SatSet) = first.set;
    ShowFileHeader(terrestrial);
    // An empty name counts as no file, even when the read itself reports success.
    return static_cast<bool>(first.read) && !first.name.empty();
}

// The side's set and header are updated before onRead runs, because the handlers count test points
// and rebuild panes from that set. A failed read clears the set, so the previous file's data does
// not stay under the new name.
void CVM3NimboDlg::StartLoad(bool terrestrial, int index, std::function<void(bool)> onRead) {
    const std::string name = (terrestrial ? m_terFiles : m_satFiles)->itemText(index).toStdString();
    const auto loaded = [this, terrestrial, onRead](bool read) {
        NimboDataSet& set = terrestrial ? m_report->m_TerSet : m_report->m_SatSet;
        if (read)
            set = m_report->ParsedSet();
        else
            set.Clear();
        ShowFileHeader(terrestrial);
        onRead(read);
    };
    // With no name there is nothing to read, so the failure path runs at once without a job.
    if (name.empty()) {
        loaded(false);
        return;
    }
    // The parsing step holds its own share of the report and copies of the folder and name, not
    // the dialog. The side's set is touched only in the completion callbacks.
    StartDataloggerRead(
        m_readSlot, PlacedJobBar(), name,
        [report = m_report, folder = m_strFolder, name] {
            return report->ParseDataloggerFile(folder, name);
        },
        [loaded] { loaded(true); }, [loaded] { loaded(false); });
}

// The bar and the bottom row are both children of the window, so the row's geometry can be used as
// it is. It is taken at each start, since the layout sets it only later than construction.
ReportJobBar& CVM3NimboDlg::PlacedJobBar() {
    m_jobBar->setGeometry(m_bottomRow->geometry());
    return *m_jobBar;
}

void CVM3NimboDlg::ShowFileHeader(bool terrestrial) {
    Side& side = terrestrial ? *m_ter : *m_sat;
    const NimboDataSet& set = terrestrial ? m_report->m_TerSet : m_report->m_SatSet;
    // Cleared first, so that a set without identification leaves both labels blank instead of
    // showing the last file's.
    side.serial->clear();
    side.date->clear();
    if (!set.Store() || set.Store()->id.byIdLength == 0) {
        return;
    }
    const DataloggerIdentification& id = set.Store()->id;
    side.serial->setText("S/N : " + QString::fromStdString(id.strSerial));
    const std::string date = RecordingDateText(id);
    if (!date.empty()) {
        side.date->setText(QString::fromStdString("Date : " + date));
    }
}

// The old pane was given the flat panel, so it is deleted first. Without a terrestrial file the
// drop-down count comes from the satellite set, for example 6 satellite points give 6 rows.
void CVM3NimboDlg::RebuildTerrestrialPane() {
    delete m_terPane;
    delete m_flatPanel;
    m_flatPanel = new VM3FlatType(m_flatFrame);
    m_flatFrame->layout()->addWidget(m_flatPanel);
    const int flatRows = m_ter->hasFile ? 0 : m_report->m_SatSet.TestPointCount();
    m_terPane =
        new CVM3NimboTerDlg(m_report->m_TerSet, m_flatPanel, m_ter->hasFile, flatRows, m_terFrame);
    m_terFrame->layout()->addWidget(m_terPane);
    LinkMirrors();
}

void CVM3NimboDlg::RebuildSatellitePane() {
    delete m_satPane;
    delete m_satNames;
    // Reset because a side without a file builds no new pane, and LinkMirrors tests these
    // pointers.
    m_satPane = nullptr;
    m_satNames = nullptr;
    if (m_sat->hasFile) {
        m_satNames = new SatTypeNames(m_satNamesFrame);
        m_satNamesFrame->layout()->addWidget(m_satNames);
        m_satPane = new CVM3NimboSatDlg(m_report->m_SatSet, m_satNames, m_satFrame);
        m_satFrame->layout()->addWidget(m_satPane);
    }
    LinkMirrors();
}

// Runs after each rebuild to replace links to a deleted pane. A null satellite pane is passed on
// purpose, which removes the terrestrial pane's mirror. During construction the satellite pane
// comes first, so the other pane and the flat panel can still be null here.
void CVM3NimboDlg::LinkMirrors() {
    if (m_terPane) {
        m_terPane->SetMirror(m_satPane);
    }
    if (m_satPane) {
        m_satPane->SetMirror(m_terPane);
        // Without a terrestrial file the flat types belong to the satellite rows.
        if (!m_ter->hasFile && m_flatPanel) {
            m_satPane->AddFollower(m_flatPanel);
        }
    }
}

void CVM3NimboDlg::OnTerrestrialFileChanged(int index) {
    if (index == m_ter->lastIndex || index < 0) {
        return;
    }
    if (!CheckDataloggerFile(m_strFolder, m_terFiles->itemText(index).toStdString())) {
        // The combo goes back to the file still on show, with its signal held so that this is not
        // taken for a new choice.
        const QSignalBlocker quiet(m_terFiles);
        m_terFiles->setCurrentIndex(m_ter->lastIndex);
        return;
    }
    StartLoad(true, index, [this, index](bool loaded) { OnTerrestrialLoaded(index, loaded); });
}

// hasFile must be set before the rebuild, which reads it. lastIndex moves even after a failed
// read, because the combo stays on that name.
void CVM3NimboDlg::OnTerrestrialLoaded(int index, bool loaded) {
    m_ter->hasFile = loaded;
    if (m_report->m_bFlatsFromTerrestrial) {
        m_report->m_nFlatCount = m_report->m_TerSet.TestPointCount();
    }
    m_ter->csv->setEnabled(m_ter->hasFile);
    RebuildTerrestrialPane();
    m_ter->lastIndex = index;
}

void CVM3NimboDlg::OnSatelliteFileChanged(int index) {
    if (index == m_sat->lastIndex || index < 0) {
        return;
    }
    if (!CheckDataloggerFile(m_strFolder, m_satFiles->itemText(index).toStdString())) {
        const QSignalBlocker quiet(m_satFiles);
        m_satFiles->setCurrentIndex(m_sat->lastIndex);
        return;
    }
    StartLoad(false, index, [this, index](bool loaded) { OnSatelliteLoaded(index, loaded); });
}

// The flat count changes only when this side is the source. lastIndex is set last, also after a
// failed read.
void CVM3NimboDlg::OnSatelliteLoaded(int index, bool loaded) {
    m_sat->hasFile = loaded;
    if (!m_report->m_bFlatsFromTerrestrial) {
        m_report->m_nFlatCount = m_report->m_SatSet.TestPointCount();
    }
    m_sat->csv->setEnabled(m_sat->hasFile);
    RebuildSatellitePane();
    if (!m_ter->hasFile) {
        // Without a terrestrial file the flat-type drop-downs follow the satellite flats.
        RebuildTerrestrialPane();
    }
    m_sat->lastIndex = index;
}

// Count and flag change together: the load handlers use the flag to decide whether a new file
// refreshes the count.
void CVM3NimboDlg::OnFlatsFromTerrestrial() {
    m_report->m_nFlatCount = m_report->m_TerSet.TestPointCount();
    m_report->m_bFlatsFromTerrestrial = 1;
}

void CVM3NimboDlg::OnFlatsFromSatellite() {
    m_report->m_nFlatCount = m_report->m_SatSet.TestPointCount();
    m_report->m_bFlatsFromTerrestrial = 0;
}

// Runs on each keystroke. Putting back "0" does not call it again, since setText does not emit
// textEdited.
void CVM3NimboDlg::OnOffsetEdited(QLineEdit* edit) {
    if (edit->text().isEmpty()) {
        edit->setText("0");
        return;
    }
    const std::optional<TextId> refusal = CheckOffsetText(edit->text().toStdString());
    if (refusal) {
        Prompts().ShowMessage(LanguageText(*refusal), LanguageText(TextId::Error), BoxKind::Error,
                              BoxButtons::Ok);
        edit->setText("0");
        edit->setFocus();
    }
}

// A running read does not keep the window open, only a running write does.
void CVM3NimboDlg::reject() {
    if (!m_writeSlot.IsRunning())
        QDialog::reject();
}

// Swallows Return and Escape so that neither presses a default button nor closes the window. A
// focused button handles Return before it gets here.
void CVM3NimboDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QLineEdit* CVM3NimboDlg::OffsetEdit(bool terrestrial, bool launch) const {
    const Side& side = terrestrial ? *m_ter : *m_sat;
    return launch ? side.launch : side.offAir;
}

QRadioButton* CVM3NimboDlg::FlatSourceRadio(bool terrestrial) const {
    return (terrestrial ? *m_ter : *m_sat).flats;
}

QRadioButton* CVM3NimboDlg::ShownCsvRadio(bool terrestrial) const {
    return (terrestrial ? *m_ter : *m_sat).shown;
}

QPushButton* CVM3NimboDlg::CsvButton(bool terrestrial) const {
    return (terrestrial ? *m_ter : *m_sat).csv;
}

QLabel* CVM3NimboDlg::SerialLabel(bool terrestrial) const {
    return (terrestrial ? *m_ter : *m_sat).serial;
}

QLabel* CVM3NimboDlg::DateLabel(bool terrestrial) const {
    return (terrestrial ? *m_ter : *m_sat).date;
}
