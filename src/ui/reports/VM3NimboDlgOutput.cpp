// What the installation certificate window writes: the certificate PDF and the CSV exports.
#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "reports/ReportTexts.h"
#include "ui/reports/DataloggerBoxes.h"
#include "ui/reports/NimboPane.h"
#include "ui/reports/ReportInfoDlg.h"
#include "ui/reports/VM3FlatType.h"
#include "ui/reports/VM3NimboDlg.h"
#include "ui/reports/VM3NimboSatDlg.h"
#include "ui/reports/VM3NimboTerDlg.h"
#include "ui/widgets/BoxModel.h"
#include "ui/widgets/UiText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace {

// Any kind other than Error gets the Information caption.
void ShowBox(TextId text, BoxKind kind) {
    const TextId caption = kind == BoxKind::Error ? TextId::Error : TextId::Information;
    Prompts().ShowMessage(LanguageText(text), LanguageText(caption), kind, BoxButtons::Ok);
}

// The chosen path trimmed, its extension cut in any case and put back in lower case.
std::string WithExtension(const std::string& chosen, std::string_view extension) {
    return ReportBaseName(chosen, {extension}) + std::string(extension);
}

} // namespace

// Fills the report from the window in stages, each of which can end the run: flat types, services,
// then the file name. A stage that returns early leaves what earlier stages wrote in the report,
// so every stage overwrites its own fields completely instead of relying on a fresh report.
void CVM3NimboDlg::OnGenerateCertificate() {
    CVM3NimboReports& report = *m_report;
    // Every entry is rewritten, so types chosen before a change of file add no flats.
    const std::vector<std::string> types = m_flatPanel->SelectedFlatTypes();
    for (int r = 0; r < kNimboRows; ++r) {
        report.m_strFlatType[r] = r < static_cast<int>(types.size()) ? types[r] : std::string();
    }
    // The counts and rows found by the check go into the report only when it passes; after a
    // failure the old ones stay and nothing is written.
    const FlatTypeCheck check = CheckFlatTypes(types, report.m_nFlatCount);
    if (check.failure) {
        ShowBox(*check.failure, BoxKind::Error);
        return;
    }
    report.m_nOffAirRow = check.offAirRow;
    report.m_nLaunchRow = check.launchRow;
    report.m_nResidentialCount = check.residentialCount;
    std::vector<std::string> services;
    // Services() may be null, so it is tested on every pass. The list then stays empty, any_of
    // below gives false and no question is asked.
    for (int c = 0; m_terPane->Services() && c < m_terPane->Services()->columnCount(); ++c) {
        services.push_back(m_terPane->Services()->Text(0, c).toStdString());
    }
    const bool unassigned = std::any_of(services.begin(), services.end(),
                                        [](const std::string& service) { return service.empty(); });
    // Anything but Yes, a dismissed box included, cancels the certificate.
    if (unassigned && Prompts().ShowMessage(LanguageText(TextId::NimboChannelWithoutService),
                                            LanguageText(TextId::Information), BoxKind::Question,
                                            BoxButtons::YesNo) != BoxAnswer::Yes) {
        return;
    }
    // Cleared first because fewer channels may be present than last time: after four services, a
    // run with two would otherwise keep entries 2 and 3.
    report.m_strService.fill({});
    for (size_t c = 0; c < services.size() && c < report.m_strService.size(); ++c) {
        report.m_strService[c] = services[c];
    }
    const std::optional<std::string> path = AskCertificatePath();
    if (!path) {
        return;
    }
    // Without an answer the info entries become empty and the certificate is still written; only a
    // missing path cancels it.
    const std::optional<std::vector<std::string>> rows = ReportInfoDialogSource(this).AskRows(11);
    for (size_t i = 0; i < report.m_strInfo.size(); ++i) {
        report.m_strInfo[i] = rows && i < rows->size() ? (*rows)[i] : std::string();
    }
    report.m_strTerLaunchOffset = m_ter->launch->text().toStdString();
    report.m_strTerOffAirOffset = m_ter->offAir->text().toStdString();
    report.m_strSatLaunchOffset = m_sat->launch->text().toStdString();
    report.m_strSatOffAirOffset = m_sat->offAir->text().toStdString();
    report.m_nTerRowOrder = m_terPane->m_nRowOrder;
    // The satellite pane can be absent, and the report then gets the identity order.
    report.m_nSatRowOrder =
        m_satPane ? m_satPane->m_nRowOrder : CVM3NimboReports::IdentityRowOrder();
    // The write step captures the report pointer and the path but not the window; only the closing
    // message uses this.
    StartReportWrite(
        m_writeSlot, PlacedJobBar(),
        {{*path, [report = m_report, path = *path] { return report->WriteCertificatePdf(path); }}},
        [this](const ReportWriteJob& job) {
            ShowWriteResult(job, TextId::NimboCertificateWritten,
                            TextId::NimboCertificateNotWritten);
        });
}

// No results means no write was carried out, so no box appears; the test also protects back() from
// an empty list. The last result decides, with 0 as success.
void CVM3NimboDlg::ShowWriteResult(const ReportWriteJob& job, TextId written, TextId notWritten) {
    if (job.Results().empty()) {
        return;
    }
    const bool whole = job.Results().back().result == 0;
    ShowBox(whole ? written : notWritten, whole ? BoxKind::Information : BoxKind::Error);
}

std::optional<std::string> CVM3NimboDlg::AskCertificatePath() {
    const std::optional<std::string> chosen = Prompts().ChooseSaveFile(FileChoice{
        UiText(TextId::NimboGenerate).toStdString(), m_strFolder, "PDF Files (*.pdf)", "pdf"});
    if (!chosen) {
        return std::nullopt;
    }
    return WithExtension(*chosen, ".pdf");
}

// Reads all it needs from the widgets first, then starts a write that works on copies alone. The
// "shown" box selects the format: comma separated with the slots of the pane, or list separated
// without them.
void CVM3NimboDlg::SaveCsv(bool terrestrial) {
    const QComboBox* files = terrestrial ? m_terFiles : m_satFiles;
    const std::string name = files->currentText().toStdString();
    if (!CheckDataloggerFile(m_strFolder, name)) {
        return;
    }
    const std::optional<std::string> chosen = Prompts().ChooseSaveFile(
        FileChoice{UiText(TextId::NimboSaveCsv).toStdString(), m_strFolder,
                   "CSV Files (*.csv);; Comma Seperated Values (*.csv)", "csv"});
    if (!chosen) {
        return;
    }
    const std::string path = WithExtension(*chosen, ".csv");
    const bool shown = (terrestrial ? m_ter : m_sat)->shown->isChecked();
    // The cast gives both branches a common type, since the two pane classes are related only
    // through NimboPane.
    const NimboPane* pane = terrestrial ? static_cast<NimboPane*>(m_terPane) : m_satPane;
    std::vector<int> shownSlots;
    // Stays empty when "shown" is off. Without a pane each channel gets slot 0.
    for (size_t c = 0; shown && c < kMaxDataloggerChannels; ++c) {
        shownSlots.push_back(pane ? pane->ShownSlot(static_cast<int>(c)) : 0);
    }
    // Shared by both lambdas: the write fills it and the closing step reads it to report why the
    // file was refused.
    auto refused = std::make_shared<DataloggerRead>();
    const auto write = [folder = m_strFolder, name, path, shown, shownSlots, refused] {
        CGenericReports export_;
        *refused = export_.ParseDataloggerFile(folder, name);
        // The 1 is a nonzero result, which ShowWriteResult reports as not written.
        if (!*refused) {
            return 1;
        }
        if (!shown) {
            return export_.ExportListSeparated(name, path);
        }
        // Bounded by both sizes: a file with 3 channels takes slots 0 to 2 and ignores the rest.
        for (size_t c = 0; c < export_.Store().ChannelCount() && c < shownSlots.size(); ++c) {
            export_.m_nShownKind[c] = shownSlots[c];
        }
        return export_.ExportCommaSeparated(name, path);
    };
    StartReportWrite(m_writeSlot, PlacedJobBar(), {{path, write}},
                     [this, name, refused](const ReportWriteJob& job) {
                         ShowDataloggerReadFailure(name, *refused);
                         ShowWriteResult(job, TextId::NimboCsvWritten, TextId::NimboCsvNotWritten);
                     });
}
