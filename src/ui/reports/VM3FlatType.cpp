#include "ui/reports/VM3FlatType.h"

#include "core/TextIds.h"
#include "reports/NimboRules.h"
#include "ui/widgets/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

constexpr int kSelectorWidth = 85;

} // namespace

VM3FlatType::VM3FlatType(QWidget* parent) : NimboSidePanel(parent) {
    setObjectName("flatPanel");
    m_service = new QLabel(UiText(TextId::NimboServiceLabel), Content());
    m_service->move(4, 33);
    m_type = new QLabel(UiText(TextId::NimboTypeLabel), Content());
    m_type->move(4, kNimboTableTop + 2);
}

void VM3FlatType::CreateFlatTypeSelectors(int rows) {
    QStringList names;
    for (const std::string& name : NimboFlatTypeNames()) {
        names << QString::fromStdString(name);
    }
    for (int r = 0; r < rows; ++r) {
        auto* combo = new QComboBox(Content());
        combo->setObjectName(QString("flatType%1").arg(r));
        combo->setFont(NimboFlatTypeFont());
        combo->addItems(names);
        combo->setCurrentIndex(-1);
        combo->setToolTip(UiText(TextId::NimboFlatTypeTip));
        combo->setGeometry(0, NimboRowTop(r), kSelectorWidth, NimboRowHeight());
        combo->show();
        m_flatTypes.push_back(combo);
    }
    FitContent();
}

void VM3FlatType::HideFileControls() {
    BlockCheck()->hide();
    m_service->hide();
}

std::vector<std::string> VM3FlatType::SelectedFlatTypes() const {
    std::vector<std::string> types;
    for (const QComboBox* combo : m_flatTypes) {
        types.push_back(combo->currentIndex() < 0 ? std::string()
                                                  : combo->currentText().toStdString());
    }
    return types;
}
