#include "ui/reports/VM3NimboTerDlg.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "ui/reports/VM3FlatType.h"
#include "ui/widgets/BoxModel.h"
#include "ui/widgets/BoxTable.h"
#include "ui/widgets/LineHeight.h"
#include "ui/widgets/UiText.h"

#include <QTableView>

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

// Made before its view, so freed before it (see NimboPane).
void CVM3NimboTerDlg::CreateServiceSelectors() {
    QStringList names;
    for (const std::string& name : NimboServiceNames()) {
        names << QString::fromStdString(name);
    }
    const BoxModel::Entries entries = BoxModel::NumberedEntries(names);
    const QString tip = UiText(TextId::NimboServiceTip);
    m_services = new BoxModel(Content());
    m_services->Reset(1, m_set.ChannelCount(), [&](int, int) {
        BoxModel::Cell cell;
        cell.entries = entries;
        cell.chosen = 0;
        cell.toolTip = tip;
        return cell;
    });
    m_serviceTable = new BoxTable(Content());
    m_serviceTable->setObjectName("services");
    const int height = LineHeight(m_serviceTable, kServicePadding);
    m_serviceTable->SetCellSize(kNimboColumnWidth, height);
    m_serviceTable->SetBoxes(m_services);
    m_serviceTable->setGeometry(0, kServiceTop, kNimboColumnWidth * m_set.ChannelCount(), height);
    connect(m_services, &BoxModel::Changed, this, [this](int, int c) { OnServiceChanged(c); });
}

QString CVM3NimboTerDlg::ServiceOf(int c) const {
    return m_services && c >= 0 && c < m_services->columnCount() ? m_services->Text(0, c)
                                                                 : QString();
}

void CVM3NimboTerDlg::OnServiceChanged(int c) {
    const int channels = m_services->columnCount();
    for (int a = 0; a < channels; ++a) {
        for (int b = a + 1; b < channels; ++b) {
            const QString service = m_services->Text(0, a);
            if (service.isEmpty() || service != m_services->Text(0, b)) {
                continue;
            }
            Prompts().ShowMessage(LanguageText(TextId::NimboServiceTaken),
                                  LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
            m_services->Choose(0, c, 0);
            MeasurementList()->viewport()->update();
            return;
        }
    }
    MeasurementList()->viewport()->update();
}
