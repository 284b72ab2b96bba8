// The installation certificate window on a terrestrial and a satellite file at the store's
// limits (255 channels of 20 kinds, 255 test points): time from construction until the window
// has been shown and painted.
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "reports/CertificateInfo.h"
#include "reports/MeasurementKind.h"
#include "support/DataloggerFileBuilder.h"
#include "support/TestFolders.h"
#include "ui/reports/VM3NimboDlg.h"

#include <QApplication>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr double kGoalMs = 1000;

DlFile MaximumFile(uint8_t planKind) {
    std::vector<uint8_t> kinds;
    for (int i = 0; i < 20; ++i) {
        // The modulo keeps kind numbers below kMeasurementKindCount; with fewer than 20 kinds the
        // list starts again from 0 and repeats some.
        kinds.push_back(static_cast<uint8_t>(i % kMeasurementKindCount));
    }
    DlFile file = UniformDataloggerFile(255, kinds, 255);
    file.plan.kind = planKind;
    for (size_t c = 0; c < file.channels.size(); ++c) {
        // With plan kind 5 the channels run through offset kinds 1 to 4 in turn: channel 0 gets 1,
        // channel 3 gets 4, channel 4 gets 1 again. Any other plan kind gets 0.
        file.channels[c].offsetKind = planKind == 5 ? static_cast<uint8_t>(1 + c % 4) : 0;
    }
    return file;
}

void Write(const std::filesystem::path& path, const DlFile& file) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // the dialog's reader opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << DataloggerFileBytes(file);
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // On Unix QApplication takes the locale from the environment, so the decimal point is set back
    // after its construction, not before.
    std::setlocale(LC_NUMERIC, "C");
    TestFolders folders("bench-nimbo");
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"Logo", ""}}));
    std::filesystem::create_directories(
        std::filesystem::path(NimboCertificatePath()).parent_path());
    WriteText(NimboCertificatePath(), ConfigText("NimboReport", {{"TerDigitalPowerMin", "450"},
                                                                 {"TerDigitalPowerMax", "700"}}));
    const std::filesystem::path work = folders.Root() / "work";
    std::filesystem::create_directories(work);
    Write(work / "ter.dl", MaximumFile(7));
    Write(work / "sat.dl", MaximumFile(5));

    // The clock starts after the files are written and covers reading them as well as building the
    // window.
    const auto start = std::chrono::steady_clock::now();
    auto report = std::make_shared<CVM3NimboReports>();
    CVM3NimboDlg dialog(report, ReadNimboFiles(*report, work.string(), "ter.dl;sat.dl;"),
                        work.string(), "NIMBO", nullptr);
    dialog.show();
    // Grabbing renders the whole window into a pixmap, so the painting falls inside the measured
    // time.
    dialog.grab();
    QApplication::processEvents();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("NIMBO dialog, two maximum files (255 channels x 20 kinds x 255 test points): "
                "%.0f ms (goal: under %.0f ms) %s\n",
                ms, kGoalMs, ms < kGoalMs ? "ok" : "TOO SLOW");
    // A time of exactly 1000 ms already counts as a miss.
    return ms < kGoalMs ? 0 : 1;
}
