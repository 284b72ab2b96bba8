// Every window and dialog of the program opened on a real X server with the machine's fonts and
// walked as a user sees it: texts fit their controls, no visible controls overlap, nothing sticks
// out of its parent, and the window lies whole on the screen.
#include "LayoutInspector.h"
#include "ReturnKeyCheck.h"
#include "XcbEnvironment.h"

#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/ReminderStore.h"
#include "core/TextCodec.h"
#include "reports/NimboSamples.h"
#include "reports/RegulatorySamples.h"
#include "reports/ReportSamples.h"
#include "support/SimProfiles.h"
#include "ui/DesktopFixture.h"
#include "ui/DialogScript.h"
#include "ui/ReportOpeningWait.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/Ctab.h"
#include "ui/advanced/ReceivePlans.h"
#include "ui/editors/CSVEditor.h"
#include "ui/editors/TextEditor.h"
#include "ui/main/AboutDlg.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/SendEmail.h"
#include "ui/main/Splash.h"
#include "ui/main/VM3ReminderDlg.h"
#include "ui/main/WindowDirectory.h"
#include "ui/measure/MeasurementPanel.h"
#include "ui/reports/BranchType.h"
#include "ui/reports/DataLoggerDlg.h"
#include "ui/reports/NimboPane.h"
#include "ui/reports/ObservationDlg.h"
#include "ui/reports/ReportHolder.h"
#include "ui/reports/ReportInfoDlg.h"
#include "ui/reports/ReportTypes.h"
#include "ui/reports/Tdt2006Dlg.h"
#include "ui/reports/VM3FlatType.h"
#include "ui/reports/VM3NimboDlg.h"
#include "ui/reports/VM3NimboSatDlg.h"
#include "ui/reports/VM3NimboTerDlg.h"
#include "ui/resources/ResourceDialogs.h"
#include "ui/update/PackageChooser.h"
#include "ui/update/UpdateSoftware.h"
#include "ui/widgets/BoxModel.h"
#include "ui/widgets/BoxTable.h"
#include "ui/widgets/GuiPrompts.h"
#include "ui/widgets/JobRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLongBoxText =
    "The file could not be written: the folder /home/user/Velmora3/BrantixFile is full or "
    "read-only.";

// The header of an instrument's file with the widest date it can show.
DlFile Identified(DlFile file) {
    file.idLength = 23;
    file.id = {"SN0123456789ABCD", 28, 9, 23, 59, 2026};
    return file;
}

void WriteDatalogger(const fs::path& path, const DlFile& file) {
    std::ofstream(path, std::ios::binary) << DataloggerFileBytes(file);
}

// The size of a window is the window system's to give: Qt takes it from the server's configure
// events, which come after show() returns, later still on a busy machine. A window has settled
// once it is exposed and Qt holds the size its own constraints ask for; the server is asked for
// its state each time round, so every configure it sent before is in.
bool WaitUntilSettled(QWidget* window) {
    if (!QTest::qWaitForWindowExposed(window, kEventBoundMs))
        return false;
    return WaitUntil([window] {
        QGuiApplication::sync();
        const QSize size = window->size();
        return size == size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    });
}

void ExpectSettled(const QString& name, QWidget* window) {
    EXPECT_TRUE(WaitUntilSettled(window))
        << name.toStdString() << " did not take its size: " << window->width() << "x"
        << window->height() << ", exposed " << window->windowHandle()->isExposed();
    DrainEvents();
}

class LayoutCheck : public DesktopFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(LayoutEnvironmentFailure().empty()) << LayoutEnvironmentFailure();
        DesktopFixture::SetUp();
    }
    void TearDown() override {
        if (!LayoutEnvironmentFailure().empty())
            return;
        ExpectNoModalWidgetLeft();
        DesktopFixture::TearDown();
    }

    // Walks a window that is shown now, as a user sees it: once it is on the screen and has
    // taken its size.
    void Inspect(const QString& name, QWidget* window) {
        ASSERT_NE(window, nullptr) << name.toStdString();
        EXPECT_TRUE(window->isVisible()) << name.toStdString();
        ExpectSettled(name, window);
        std::vector<LayoutFault> faults = LayoutFaults(window);
        for (LayoutFault& fault : ReturnKeyFaults(window))
            faults.push_back(std::move(fault));
        std::printf("%-60s %s\n", qPrintable(name),
                    faults.empty() ? "fits" : qPrintable(QString("%1 faults").arg(faults.size())));
        for (const LayoutFault& fault : faults)
            ADD_FAILURE() << name.toStdString() << ": " << fault.widget.toStdString() << ": "
                          << fault.what.toStdString();
        m_covered.push_back(name);
        SavePicture(name, window);
    }

    // Shows a window or modeless dialog made by the test over its owner, walks it and closes it.
    void InspectShown(const QString& name, QWidget* window) {
        window->show();
        Inspect(name, window);
        window->close();
        DrainEvents();
    }

    // Runs what opens a modal dialog; the dialog is walked from inside its own loop and closed.
    template <class Dialog>
    void InspectModal(const QString& name, const std::function<void()>& open) {
        bool seen = false;
        DialogScript script;
        script.Then<Dialog>([&](Dialog* dialog) {
            seen = true;
            Inspect(name, dialog);
            static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
        });
        open();
        EXPECT_TRUE(seen) << name.toStdString() << " did not open";
    }

    // With VELMORA3_LAYOUT_PICTURES set to a folder, each window walked is saved there as seen.
    static void SavePicture(const QString& name, QWidget* window) {
        const QString folder = qEnvironmentVariable("VELMORA3_LAYOUT_PICTURES");
        if (folder.isEmpty())
            return;
        QString file = name;
        file.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        window->grab().save(folder + "/" + file + ".png");
    }

    // Hands over from the main window to a window of the program, walks it and comes back; then
    // opens it again from the main window in each corner of the screen.
    void InspectHandedOver(const QString& name, const char* findingName,
                           const std::function<void(QWidget*)>& andThen = {}) {
        QWidget* window = FindWindowByName(findingName);
        ASSERT_TRUE(HandOverTo(m_window.get(), findingName)) << findingName;
        Inspect(name, window);
        if (andThen)
            andThen(window);
        HandOverTo(window, "Velmora 3");
        DrainEvents();
        const QPoint centre = m_window->pos();
        const QRect area = m_window->screen()->availableGeometry();
        const QSize main = m_window->frameGeometry().size();
        for (const QPoint corner : {area.topLeft(), QPoint(area.right() - main.width(), area.top()),
                                    QPoint(area.left(), area.bottom() - main.height()),
                                    area.bottomRight() - QPoint(main.width(), main.height())}) {
            m_window->move(corner);
            DrainEvents();
            HandOverTo(m_window.get(), findingName);
            ExpectSettled(name, window);
            for (const LayoutFault& fault : PlacementFaults(window))
                ADD_FAILURE() << name.toStdString() << " opened over the main window at "
                              << corner.x() << "," << corner.y() << ": "
                              << fault.what.toStdString();
            HandOverTo(window, "Velmora 3");
            DrainEvents();
        }
        m_window->move(centre);
        DrainEvents();
    }

    BrantixGui& Advanced() const { return *m_window->Brantix(); }

    void InspectAdvancedPages() {
        InspectHandedOver("Advanced utilities, Channel plans page", "Brantix", [this](QWidget*) {
            Ctab* tabs = Advanced().Tabs();
            for (int page = 1; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                Inspect("Advanced utilities, " + tabs->tabText(page) + " page", &Advanced());
            }
            tabs->setCurrentIndex(Ctab::MonitorPage);
            InspectMeasurementPanels();
            tabs->setCurrentIndex(Ctab::PlanEditorPage);
        });
    }

    // Each live panel of the Monitor page, as the page lays it over its frame.
    void InspectMeasurementPanels() {
        QWidget* page = Advanced().Tabs()->PageAt(Ctab::MonitorPage);
        const QRect frame = page->findChild<QWidget*>("MonitorFrame")->geometry();
        const PanelName names[] = {
            PanelName::Satellite, PanelName::Terrestrial, PanelName::DvbTH,
            PanelName::DVBC,      PanelName::DVBS,        PanelName::VSB,
            PanelName::ITUJ83,    PanelName::DVBS2,       PanelName::ANOLOGFM};
        for (const PanelName name : names)
            for (const bool kalder : {false, true}) {
                auto* panel = new MeasurementPanel(name, kalder, true, page);
                panel->setGeometry(frame);
                panel->show();
                Inspect("Monitor panel " + panel->objectName() + (kalder ? " (KALDER)" : ""),
                        &Advanced());
                panel->StopPolling();
                delete panel;
            }
    }

    // The reports the Datalogger page opens with View, on sample files of the working folder.
    void InspectReports() {
        CopyShippedConfig();
        ASSERT_TRUE(HandOverTo(m_window.get(), "Brantix"));
        Advanced().Tabs()->setCurrentIndex(Ctab::DataloggerPage);
        DrainEvents();
        auto* page = static_cast<CDataLoggerDlg*>(Advanced().Tabs()->PageAt(Ctab::DataloggerPage));
        const fs::path folder = page->m_strWorkingFolder;
        fs::create_directories(folder);
        WriteDatalogger(folder / "generic.dl", Identified(MixedSample()));
        WriteDatalogger(folder / "terrestrial.dl", Identified(RegulatoryFile(3, 4, 6)));
        WriteDatalogger(folder / "satellite.dl", Identified(RegulatoryFile(2, 3, 6, 5)));
        WriteDatalogger(folder / "nimbo-ter.dl", Identified(NimboTerrestrialFile(12)));
        WriteDatalogger(folder / "nimbo-sat.dl", Identified(NimboSatelliteFile(12)));
        page->RefreshPcList();
        const auto view = [&](int kind, const QStringList& files) {
            QListWidget* list = page->PcList();
            for (int row = 0; row < list->count(); ++row)
                list->item(row)->setCheckState(
                    files.contains(list->item(row)->text()) ? Qt::Checked : Qt::Unchecked);
            page->GenerateCheck()->setChecked(true);
            page->OnBnClickedGenerateReport();
            page->ReportCombo()->setCurrentIndex(kind);
            page->OnCbnSelchangeReportType(kind);
            page->OnBnClickedView();
            EXPECT_TRUE(WaitForReportOpening(*page));
            DrainEvents();
        };
        view(GenericReport, {"generic.dl"});
        // The report reads its file in a job, its bar laid over the controls until it reports.
        EXPECT_TRUE(WaitUntil([] { return JobRunner::Instance().RunningCount() == 0; }));
        DrainEvents();
        Inspect("Generic report on the Datalogger page", &Advanced());
        const std::pair<int, const char*> regulatory[] = {{TdtReport, "TDT"},
                                                          {IctReport, "ICT"},
                                                          {FenitelIctReport, "FENITEL ICT"},
                                                          {FenitelTdtReport, "FENITEL TDT"}};
        for (const auto& [kind, title] : regulatory)
            for (const char* file : {"terrestrial.dl", "satellite.dl"})
                InspectModal<ReportHolder>(QString("Regulatory report %1, %2").arg(title, file),
                                           [&] { view(kind, {file}); });
        InspectModal<CVM3NimboDlg>("Installation certificate (12 flats)", [&] {
            view(NimboReport, {"nimbo-ter.dl", "nimbo-sat.dl"});
        });
        InspectShown("Report details", new CReportInfoDlg(6, page));
        InspectShown("Observations", new CObservationDlg(page));
        HandOverTo(&Advanced(), "Velmora 3");
        DrainEvents();
    }

    // A folder of `count` due reminders.
    std::string DueReminders(int count) {
        const fs::path folder = m_data / ("Reminder" + std::to_string(count));
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i)
            std::ofstream(folder / ("SN" + std::to_string(i) + ".txt"), std::ios::binary)
                << FormatReminderText("SN" + std::to_string(i), "2.0", "VARDEX II", {1, 1, 2020});
        return folder.string();
    }

    // The start-up list, grouped for a few instruments and numbered for many.
    void InspectReminderList(const QString& name, int count) {
        auto* reminders = new CVM3ReminderDlg(m_window.get(), DueReminders(count));
        reminders->LoadDueReminders({1, 7, 2024});
        Inspect(name, reminders);
        reminders->reject();
        DrainEvents();
    }

    // The main window started over a working folder of report files.
    fs::path StartOverReportFolder() {
        StartWindow();
        CopyShippedConfig();
        const fs::path folder = m_data / "BrantixFile";
        fs::create_directories(folder);
        return folder;
    }

    std::vector<QString> m_covered;
};

TEST_F(LayoutCheck, EveryWindowAndDialogShowsItsTextsWholeAndLiesOnTheScreen) {
    InstrumentSimulator& instrument = AddInstrument(VardexIIProfile());
    instrument.SeedDemoPlans();
    StartWindow();
    m_window->OnDetect();
    WaitForDetection();
    // Where a window manager puts a new window: the middle of the screen.
    const QRect area = m_window->screen()->availableGeometry();
    m_window->move(area.center() - m_window->rect().center());
    Inspect("Main window", m_window.get());
    InspectShown("Start-up splash", new Splash1(60000));
    InspectShown("About (main window)", new CAboutDlg(m_window.get()));
    InspectShown("EMail Log: description", new Send_Email(m_window.get()));
    InspectShown("EMail Log: mail account", new CMailAccountDlg(m_window.get()));
    InspectReminderList("Firmware reminders (start-up list of two)", 2);
    InspectReminderList("Firmware reminders (start-up list of seven)", 7);
    auto* single = new CVM3ReminderDlg(m_window.get(), DueReminders(0));
    InspectModal<CVM3ReminderDlg>("Firmware reminder (one instrument)", [single] {
        single->ShowForEquipment("VARDEX II", "SN2", "2.0");
    });
    InspectShown("Text editor (Day.log)",
                 new CTextEditor(m_window.get(), (m_data / "Log/Day.log").string()));
    InspectShown(
        "New program version",
        new UpdateSoftware(m_window.get(), {"http://127.0.0.1:1/Velmora3Setup.exe", false}));
    {
        CGuiPrompts prompts(m_window.get());
        InspectModal<QMessageBox>("Message box", [&] {
            prompts.ShowMessage(kLongBoxText, "Error", BoxKind::Error, BoxButtons::Ok);
        });
        InspectModal<QFileDialog>("File choice", [&] {
            prompts.ChooseOpenFile({"Open", m_data.string(), "All files (*)", ""});
        });
    }

    InspectAdvancedPages();
    ASSERT_TRUE(HandOverTo(m_window.get(), "Brantix"));
    InspectShown("About (Advanced utilities)", new CAbout(&Advanced()));
    InspectShown("CSV viewer", new CCSVEditor(&Advanced()));
    InspectShown("Plan details (receive plans)", new ReceivePlans(&Advanced()));
    HandOverTo(&Advanced(), "Velmora 3");
    DrainEvents();
    InspectReports();

    InspectHandedOver("Automatic update", "Automatic");
    InspectHandedOver("Manual update", "Manual", [this](QWidget* manual) {
        InspectShown("Update package chooser", new MyFileDialog(manual, m_data.string()));
    });
    InspectHandedOver("PRO file update", "Profile");
    InspectHandedOver("Boot mode update", "Boot");
    InspectHandedOver("Resource update", "Resource", [this](QWidget* resource) {
        InspectShown("Resource options", new CResourceOption(resource));
        InspectShown("Plan file attribute", new ReadWrite(resource));
    });

    std::printf("\nWindows and dialogs covered (%zu):\n", m_covered.size());
    for (const QString& name : m_covered)
        std::printf("  %s\n", qPrintable(name));
}

} // namespace

namespace {

// Each drop-down of a column of boxes against the row of the same number in the list of rows it
// stands beside, in the window's own coordinates: its middle must lie within that row.
std::vector<std::string> ListsOffTheirRows(QWidget& window, const BoxTable& lists, int column,
                                           const QTableView* rows) {
    std::vector<std::string> faults;
    for (int r = 0; r < lists.model()->rowCount() && r < rows->model()->rowCount(); ++r) {
        const QRect cell = rows->visualRect(rows->model()->index(r, 0));
        const QPoint rowTop = rows->viewport()->mapTo(&window, cell.topLeft());
        const QRect box = lists.BoxRect(lists.model()->index(r, column));
        const int listMiddle = lists.viewport()->mapTo(&window, box.center()).y();
        if (listMiddle < rowTop.y() || listMiddle > rowTop.y() + cell.height())
            faults.push_back(lists.objectName().toStdString() + " row " + std::to_string(r) +
                             " centred at y " + std::to_string(listMiddle) + ", its row spans " +
                             std::to_string(rowTop.y()) + "-" +
                             std::to_string(rowTop.y() + cell.height()));
    }
    return faults;
}

// At the top and scrolled to the bottom as a user scrolls.
void ExpectListsBesideTheirRows(QWidget& window, QAbstractScrollArea& scrolled,
                                const BoxTable& lists, int column, const QTableView* rows) {
    for (const bool bottom : {false, true}) {
        scrolled.verticalScrollBar()->triggerAction(bottom ? QAbstractSlider::SliderToMaximum
                                                           : QAbstractSlider::SliderToMinimum);
        DrainEvents();
        for (const std::string& fault : ListsOffTheirRows(window, lists, column, rows))
            ADD_FAILURE() << (bottom ? "scrolled to the bottom: " : "at the top: ") << fault;
    }
}

} // namespace

// A flat-type list beside another test point's row marks the wrong flat on the certificate:
// each list stands beside its own row, with the panes at the top and scrolled to the bottom,
// whether the flats come from the terrestrial or from the satellite file.
TEST_F(LayoutCheck, CertificateFlatTypeListsStandBesideTheirRows) {
    const fs::path folder = StartOverReportFolder();
    WriteDatalogger(folder / "ter.dl", NimboTerrestrialFile(12));
    WriteDatalogger(folder / "sat.dl", NimboSatelliteFile(12));
    for (const char* files : {"ter.dl;sat.dl;", "sat.dl;"}) {
        SCOPED_TRACE(files);
        auto report = std::make_shared<CVM3NimboReports>();
        CVM3NimboDlg dialog(report, ReadNimboFiles(*report, folder.string(), files),
                            folder.string(), "NIMBO", m_window.get());
        dialog.show();
        ExpectSettled("Installation certificate", &dialog);
        NimboPane* pane = dialog.TerrestrialPane()->HasFile()
                              ? static_cast<NimboPane*>(dialog.TerrestrialPane())
                              : dialog.SatellitePane();
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(dialog.FlatPanel()->FlatTypes()->rowCount(), 12);
        ExpectListsBesideTheirRows(dialog, *pane, *dialog.FlatPanel()->FlatTypeTable(), 0,
                                   pane->MeasurementList());
    }
}

// The branch and type lists of the regulatory reports stand beside the grid row of their test
// point, with the report at the top and scrolled to the bottom.
TEST_F(LayoutCheck, RegulatoryBranchListsStandBesideTheirRows) {
    const fs::path folder = StartOverReportFolder();
    WriteDatalogger(folder / "many.dl", RegulatoryFile(2, 2, 30));
    auto* page = new CTdt2006Dlg;
    page->m_nReportType = TdtReport;
    page->m_strFolder = folder.string();
    page->m_strFileList = "many.dl;";
    ASSERT_TRUE(page->TakeSelectedFiles());
    ASSERT_TRUE(page->FirstFileReader()());
    ReportHolder holder(page, TdtReport, m_window.get());
    holder.show();
    ExpectSettled("Regulatory report", &holder);
    BranchType* branches = holder.BranchPage();
    ASSERT_EQ(branches->PointCount(), 30);
    for (const int column : {BranchType::kBranchColumn, BranchType::kTypeColumn})
        ExpectListsBesideTheirRows(holder, *holder.ReportArea(), *branches->ListTable(), column,
                                   page->Grid());
}
