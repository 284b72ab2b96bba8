/*
 * Builds the terrestrial pane in one of two forms. Without a file it holds only flat-type
 * selectors in a narrow pane; with one it adds a service drop-down for each channel, the file view
 * and the test point names. Every change of a service compares the channels in pairs and resets
 * the changed box when two hold the same one.
 */
#include "ui/reports/VM3NimboTerDlg.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "ui/reports/VM3FlatType.h"
#include "ui/widgets/LineHeight.h"
#include "ui/widgets/UiText.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

constexpr int kServiceTop = 30;
// The drop-down's frame and margins around a line of its font.
constexpr int kServicePadding = 6;
constexpr int kNamesLeft = 85;
constexpr int kWidthWithoutFile = 135;

} // namespace

CVM3NimboTerDlg::CVM3NimboTerDlg(const NimboDataSet& set, VM3FlatType* flatPanel, bool hasFile,
                                 int flatRows, QWidget* parent)
    : NimboPane(NimboPaneSide::Terrestrial, set, flatPanel, parent), m_flatPanel(flatPanel),
      m_hasFile(hasFile), m_rows(hasFile ? set.TestPointCount() : flatRows) {
    setObjectName("terrestrialPane");
    // Returns before any service box or file view is built, so the row count comes from flatRows
    // here.
    if (!m_hasFile) {
        m_flatPanel->HideFileControls();
        m_flatPanel->CreateFlatTypeSelectors(m_rows);
        FitContent(kWidthWithoutFile, 10);
        return;
    }
    CreateServiceSelectors();
    BuildFileView();
    std::vector<std::string> names;
    for (int t = 0; t < set.TestPointCount(); ++t) {
        names.push_back(set.TestPointName(t));
    }
    m_flatPanel->ShowNames(names, QPoint(kNamesLeft, kNimboTableTop));
    m_flatPanel->CreateFlatTypeSelectors(m_rows);
}

void CVM3NimboTerDlg::CreateServiceSelectors() {
    QStringList names;
    for (const std::string& name : NimboServiceNames()) {
        names << QString::fromStdString(name);
    }
    for (int c = 0; c < m_set.ChannelCount(); ++c) {
        auto* combo = new QComboBox(Content());
        combo->setObjectName(QString("service%1").arg(c));
        combo->setToolTip(UiText(TextId::NimboServiceTip));
        combo->addItems(names);
        // Set before the signal is connected, so building the boxes runs no duplicate check.
        combo->setCurrentIndex(0);
        combo->setGeometry(kNimboColumnWidth * c, kServiceTop, kNimboColumnWidth,
                           LineHeight(combo, kServicePadding));
        connect(combo, &QComboBox::currentIndexChanged, this, [this, c] { OnServiceChanged(c); });
        m_services.push_back(combo);
    }
}

// An index outside the boxes gives an empty string instead of failing.
QString CVM3NimboTerDlg::ServiceOf(int c) const {
    return c >= 0 && c < static_cast<int>(m_services.size()) ? m_services[c]->currentText()
                                                             : QString();
}

// Empty services never clash. If channels 0 and 2 match after a change of 2, pair 0-1 passes, pair
// 0-2 matches, and box 2 is reset while 0 keeps its service.
void CVM3NimboTerDlg::OnServiceChanged(int c) {
    for (size_t a = 0; a < m_services.size(); ++a) {
        for (size_t b = a + 1; b < m_services.size(); ++b) {
            const QString service = m_services[a]->currentText();
            if (service.isEmpty() || service != m_services[b]->currentText()) {
                continue;
            }
            Prompts().ShowMessage(LanguageText(TextId::NimboServiceTaken),
                                  LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
            // Keeps the reset from calling this method again; the list is therefore repainted by
            // hand.
            const QSignalBlocker quiet(m_services[c]);
            m_services[c]->setCurrentIndex(0);
            MeasurementList()->viewport()->update();
            return;
        }
    }
    MeasurementList()->viewport()->update();
}
