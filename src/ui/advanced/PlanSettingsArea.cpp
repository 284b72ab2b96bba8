/*
 * Builds the controls that add and delete the settings of the selected channel and the defaults of
 * the selected plan, and keeps them in step with the plan editor's rules. Choosing a type, system
 * or band asks ChannelPlanEditor for a field state, which is then written into the controls. The
 * add and delete buttons hand the selection and a value to m_rules, and the outcome decides how
 * ShowOutcome changes the page's list. The band box and the lists of plans, channels and settings
 * are reached through m_page. The rows must be built before anything selects, connects or captions
 * them.
 */
#include "ui/advanced/PlanSettingsArea.h"

#include "plans/PlanStore.h"
#include "plans/PlanVocabulary.h"
#include "ui/advanced/ChannelList.h"
#include "ui/advanced/DecimalEdit.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <algorithm>
#include <stdexcept>

namespace {

// The length is passed along because a string_view need not end in a null character.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One setting of the channel group: its object names' stem, its caption (a language text, or
// the fixed caption when the number is 0) and its tooltip.
struct SettingPlace {
    ChannelSetting setting;
    // Object names are "Add", "Setting" or "Unit" plus this stem. RefreshTexts and CreateToolTips
    // find the widgets by those names, so each stem must be unique.
    const char* stem;
    TextId captionText;
    const char* fixedCaption;
    TextId tip;
};

// In the order the settings are laid out, three to a row.
constexpr std::array kChannelPlaces = {
    SettingPlace{ChannelSetting::Type, "Type", TextId::TypeCaption, "", TextId::SignalTypeTip},
    SettingPlace{ChannelSetting::System, "System", TextId::SystemCaption, "",
                 TextId::TransmissionSystemTip},
    SettingPlace{ChannelSetting::Offset, "Offset", TextId{}, "Offset", TextId::FrequencyOffsetTip},
    SettingPlace{ChannelSetting::Bandwidth, "Bandwidth", TextId::BandwidthCaption, "",
                 TextId::BandwidthTip},
    SettingPlace{ChannelSetting::Lnb, "Lnb", TextId::LnbCaption, "", TextId::LnbSettingTip},
    SettingPlace{ChannelSetting::SymbolRate, "SymbolRate", TextId{}, "Symb.R",
                 TextId::SymbolRateTip},
    SettingPlace{ChannelSetting::SpectralInversion, "SpectralInversion", TextId{}, "Sp.Inv.",
                 TextId::SpectralInversionTip},
    SettingPlace{ChannelSetting::CodeRate, "CodeRate", TextId{}, "Code.R.", TextId::CodeRateTip},
    SettingPlace{ChannelSetting::Constellation, "Constellation", TextId{}, "Const.",
                 TextId::ConstellationTip},
    SettingPlace{ChannelSetting::Carriers, "Carriers", TextId{}, "Carr.", TextId::CarriersTip},
    SettingPlace{ChannelSetting::Guard, "Guard", TextId{}, "Guard", TextId::GuardIntervalTip},
};
// A place takes two grid columns, the button and its control, so three places fill columns 0 to 5.
constexpr int kPlacesPerRow = 3;

QString Caption(const SettingPlace& place) {
    return place.captionText == TextId{} ? QString(place.fixedCaption) : UiText(place.captionText);
}

// These three get a line edit and a TypedRow member. The others get a combo box and an entry in
// m_choices, which is where Choice looks.
bool IsTyped(ChannelSetting setting) {
    return setting == ChannelSetting::Offset || setting == ChannelSetting::Bandwidth ||
           setting == ChannelSetting::SymbolRate;
}

// The button has no caption yet; RefreshTexts sets it together with the width.
CImageButton* SettingButton(QWidget* parent, const QString& name) {
    auto* button = new CImageButton(parent);
    button->setObjectName(name);
    button->m_nAlignment = kImageButtonShowText | kImageButtonCentreVertically;
    button->LoadBitmapImage();
    return button;
}

ThemeButton* DeleteButton(QWidget* parent, const char* name) {
    auto* button = new ThemeButton(parent);
    button->setObjectName(name);
    button->SetSkin("Tahoma", 1);
    button->setMinimumHeight(24);
    return button;
}

// In a sorted list the rows need not follow the order of `words`, so an index into `words` must
// not be used to select a row there.
QComboBox* OptionList(QWidget* parent, const QString& name, std::span<const std::string_view> words,
                      bool sorted) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    if (sorted) {
        for (const std::string& word : SortedWords(words))
            list->addItem(Q(word));
    } else {
        for (const std::string_view word : words)
            list->addItem(Q(word));
    }
    list->setCurrentIndex(0);
    return list;
}

// The validator keeps other characters out as they are typed. The decimal watcher lets them in and
// empties the edit after the key release. Neither acts on texts set by the program.
QLineEdit* ValueEdit(QWidget* parent, const QString& name, bool digitsOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaximumWidth(80);
    if (digitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    else
        WatchDecimalEdit(edit);
    return edit;
}

// The edit and its unit side by side, in the control column of the grid.
QWidget* WithUnit(QWidget* parent, QLineEdit* edit, QLabel* unit) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The edit moves from the area into the box. findChild searches children of children too, so
    // CreateToolTips still finds it by name from the area.
    edit->setParent(box);
    unit->setParent(box);
    row->addWidget(edit);
    row->addWidget(unit);
    // The stretch takes the spare width and so keeps the unit right beside its edit.
    row->addStretch();
    return box;
}

QLabel* TextLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    // Without this, QLabel would guess the format and could read a text with tags in it as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Image buttons leave room for the image beside the caption; skinned buttons for the skin's edges.
constexpr int kImageButtonRoom = 40;
constexpr int kSkinnedButtonRoom = 24;

void SetCaption(QPushButton* button, const QString& text, int room) {
    button->setText(text);
    // The width follows the text in the button's own font, so a longer caption is not cut: 60
    // pixels of text and a room of 40 give at least 100.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(text) + room);
}

// The index counts in `words`, so the list must hold the same words in the same order. A word that
// is not found leaves the selection alone.
void SelectWord(QComboBox* list, std::span<const std::string_view> words, std::string_view word) {
    const int index = IndexOfWord(words, word);
    if (index >= 0)
        list->setCurrentIndex(index);
}

void SetEnabled(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

// The selected row of a list, or nothing when no row is selected.
std::string SelectedRowText(const QListWidget* list) {
    // A list can have a current item that is not selected, so both are tested.
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text().toStdString() : std::string();
}

void SelectLastRow(QListWidget* list) {
    // An empty list has no item to scroll to, and the focus stays where it is.
    if (list->count() == 0)
        return;
    list->setCurrentRow(list->count() - 1);
    list->scrollToItem(list->item(list->count() - 1));
    list->setFocus();
}

void FillList(QListWidget* list, const std::vector<std::string>& rows) {
    // Clearing also drops the selection; ShowOutcome selects a row again afterwards.
    list->clear();
    for (const std::string& row : rows)
        list->addItem(Q(row));
}

// Puts an appended or replaced row into the list; false when the replaced row is not shown, so
// that the caller lists the settings again.
bool ShowChangedRow(QListWidget* list, const SettingOutcome& outcome) {
    if (outcome.change == SettingChange::Appended) {
        list->addItem(Q(outcome.row));
        return true;
    }
    // The row is looked up by its old text, matched exactly. If the list holds equal rows, the
    // first one is rewritten.
    const QList<QListWidgetItem*> shown =
        list->findItems(Q(outcome.replacedRow), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (shown.isEmpty())
        return false;
    shown.front()->setText(Q(outcome.row));
    return true;
}

void RemoveSelectedRow(QListWidget* list) {
    // takeItem hands the item over to the caller, so it must be deleted here. Without a current
    // row it returns null, and the delete does nothing.
    delete list->takeItem(list->currentRow());
    list->setCurrentRow(-1);
}

} // namespace

PlanSettingsArea::PlanSettingsArea(PlanStore& store, ChannelPlanEditor& rules,
                                   const PlanPageControls& page, QWidget* parent)
    : QWidget(parent), m_store(store), m_rules(rules), m_page(page) {
    setObjectName("PlanSettingsArea");
    // One grid for both parts, so that the plan defaults line up under the channel settings.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    // The channel rows come first because BuildHeaderRows starts below the rows it finds in the
    // grid. The later calls use the widgets that these two make.
    BuildChannelRows(grid);
    BuildHeaderRows(grid);
    // Column 6, the first behind the controls, takes the spare width, so the controls stay
    // together on the left.
    grid->setColumnStretch(kPlacesPerRow * 2, 1);
    FillOptionLists();
    Connect();
    RefreshTexts();
}

// The caption, then three settings to a row in their order, and "Delete selected" last.
void PlanSettingsArea::BuildChannelRows(QGridLayout* grid) {
    m_optionsCaption = TextLabel(this, QString());
    m_optionsCaption->setObjectName("AvailableOptions");
    grid->addWidget(m_optionsCaption, 0, 0, 1, kPlacesPerRow * 2);
    // Counts the combo boxes apart from i, since typed settings take no slot in m_choices: Lnb is
    // place 4 but choice 2. A new choice setting needs another slot there.
    size_t choice = 0;
    for (size_t i = 0; i < kChannelPlaces.size(); ++i) {
        const SettingPlace& place = kChannelPlaces[i];
        CImageButton* add = SettingButton(this, QString("Add") + place.stem);
        QWidget* control = nullptr;
        if (IsTyped(place.setting)) {
            // Bandwidth takes a decimal point; offset and symbol rate take digits only.
            const bool bandwidth = place.setting == ChannelSetting::Bandwidth;
            QLineEdit* edit = ValueEdit(this, QString("Setting") + place.stem, !bandwidth);
            QLabel* unit = TextLabel(this, place.setting == ChannelSetting::Offset ? " Hz"
                                           : bandwidth                             ? QString()
                                                                                   : "K.Symb/s");
            unit->setObjectName(QString("Unit") + place.stem);
            // Kept because RefreshTexts fills in this unit's text; the other two units are fixed.
            if (bandwidth)
                m_bandwidthUnit = unit;
            control = WithUnit(this, edit, unit);
            // Keeps the edit and its button together, so that ApplyChannelState can switch both
            // and Connect can join them.
            TypedRow& row = place.setting == ChannelSetting::Offset ? m_offset
                            : bandwidth                             ? m_bandwidth
                                                                    : m_symbolRate;
            row = {edit, add};
        } else {
            const ChannelSetting setting = place.setting;
            QComboBox* list = OptionList(this, QString("Setting") + place.stem,
                                         ListWordsFor(setting), IsSortedList(setting));
            m_choices[choice++] = {setting, list, add};
            control = list;
        }
        // Row 0 holds the caption. Guard, at i = 10, goes to row 1 + 10 / 3 = 4, with its button
        // in column 10 % 3 * 2 = 2 and its control in column 3.
        const int row = 1 + static_cast<int>(i) / kPlacesPerRow;
        const int column = static_cast<int>(i) % kPlacesPerRow * 2;
        grid->addWidget(add, row, column);
        grid->addWidget(control, row, column + 1);
    }
    m_deleteChannelSetting = DeleteButton(this, "DeleteChannelSetting");
    // The button takes the place after the last setting: with 11 settings that is row 4, column 4,
    // across two columns.
    const int last = static_cast<int>(kChannelPlaces.size());
    grid->addWidget(m_deleteChannelSetting, 1 + last / kPlacesPerRow, last % kPlacesPerRow * 2, 1,
                    2, Qt::AlignLeft);
}

// Under the channel settings: the caption and "Delete selected" on the left, the four defaults
// two to a row beside them.
void PlanSettingsArea::BuildHeaderRows(QGridLayout* grid) {
    // The channel part uses rows 0 to 4, so top is 5. That row stays empty as a gap, and the
    // defaults begin in row 6.
    const int top = grid->rowCount();
    grid->setRowMinimumHeight(top, 6);
    m_addHeaderType = SettingButton(this, "AddHeaderType");
    m_addHeaderSystem = SettingButton(this, "AddHeaderSystem");
    m_addHeaderBandwidth = SettingButton(this, "AddHeaderBandwidth");
    m_addHeaderLnb = SettingButton(this, "AddHeaderLnb");
    // The rows of type and system are later set by index, so these lists keep the order of their
    // words. The Lnb list is read by its text and may be sorted.
    m_headerType = OptionList(this, "HeaderType", TypeListWords(), false);
    m_headerSystem = OptionList(this, "HeaderSystem", SystemListWords(), false);
    m_headerLnb = OptionList(this, "HeaderLnb", LnbListWords(), true);
    m_headerBandwidth = ValueEdit(this, "HeaderBandwidth", false);
    m_headerBandwidthUnit = TextLabel(this, QString());
    m_headerBandwidthUnit->setObjectName("UnitHeaderBandwidth");
    m_defaultsCaption = TextLabel(this, QString());
    m_defaultsCaption->setObjectName("PlanDefaults");
    m_deleteHeaderSetting = DeleteButton(this, "DeleteHeaderSetting");
    grid->addWidget(m_defaultsCaption, top + 1, 0, 1, 2);
    grid->addWidget(m_deleteHeaderSetting, top + 2, 0, 1, 2, Qt::AlignLeft);
    const std::pair<CImageButton*, QWidget*> places[] = {
        {m_addHeaderType, m_headerType},
        {m_addHeaderSystem, m_headerSystem},
        {m_addHeaderBandwidth, WithUnit(this, m_headerBandwidth, m_headerBandwidthUnit)},
        {m_addHeaderLnb, m_headerLnb}};
    // i / 2 picks the row and i % 2 the pair of columns: i = 3 gives row top + 2, the button in
    // column 4 and the control in column 5. Columns 0 and 1 belong to the caption and the delete
    // button.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(places[i].first, top + 1 + i / 2, 2 + i % 2 * 2);
        grid->addWidget(places[i].second, top + 1 + i / 2, 3 + i % 2 * 2);
    }
}

// The initial selections and edit texts, then the states of "ANALOG".
void PlanSettingsArea::FillOptionLists() {
    // Type must have a selection before the handlers below run, because they return at once
    // without one.
    Choice(ChannelSetting::Type).list->setCurrentIndex(kAnalogTypeIndex);
    m_headerType->setCurrentIndex(kAnalogTypeIndex);
    m_headerBandwidth->setText("8.00");
    m_offset.edit->setText("166666");
    m_symbolRate.edit->setText("27500");
    m_bandwidth.edit->setText("8.00");
    // Called directly, since selecting a row in code does not emit activated. They come after the
    // texts above, so a text given by the state replaces the initial one.
    OnCbnSelchangeType();
    OnCbnSelchangeHeaderType();
}

void PlanSettingsArea::Connect() {
    const QComboBox* type = Choice(ChannelSetting::Type).list;
    // activated is emitted when the user chooses a row, not when the program sets one. The
    // handlers can therefore correct the lists without calling themselves again;
    // currentIndexChanged would make them re-enter.
    connect(type, &QComboBox::activated, this, &PlanSettingsArea::OnCbnSelchangeType);
    connect(Choice(ChannelSetting::System).list, &QComboBox::activated, this,
            &PlanSettingsArea::OnCbnSelchangeSystem);
    connect(m_headerType, &QComboBox::activated, this, &PlanSettingsArea::OnCbnSelchangeHeaderType);
    connect(m_headerSystem, &QComboBox::activated, this,
            &PlanSettingsArea::OnCbnSelchangeHeaderSystem);
    connect(m_page.band, &QComboBox::activated, this, &PlanSettingsArea::OnCbnSelchangeBand);
    // The lambda holds a reference to the row itself, so the entries of m_choices must not move in
    // memory after this.
    for (const ChoiceRow& row : m_choices)
        connect(row.add, &QPushButton::clicked, this, [this, &row] { AddChannelChoice(row); });
    // The typed settings share one handler and differ in the rule they call and the edit they
    // read.
    connect(m_offset.add, &QPushButton::clicked, this,
            [this] { AddChannelTyped(&ChannelPlanEditor::AddChannelOffset, m_offset.edit); });
    connect(m_bandwidth.add, &QPushButton::clicked, this,
            [this] { AddChannelTyped(&ChannelPlanEditor::AddChannelBandwidth, m_bandwidth.edit); });
    connect(m_symbolRate.add, &QPushButton::clicked, this, [this] {
        AddChannelTyped(&ChannelPlanEditor::AddChannelSymbolRate, m_symbolRate.edit);
    });
    connect(m_deleteChannelSetting, &QPushButton::clicked, this,
            &PlanSettingsArea::DeleteChannelSetting);
    connect(m_addHeaderType, &QPushButton::clicked, this,
            [this] { AddHeaderChoice(&ChannelPlanEditor::AddHeaderType, m_headerType); });
    connect(m_addHeaderSystem, &QPushButton::clicked, this,
            [this] { AddHeaderChoice(&ChannelPlanEditor::AddHeaderSystem, m_headerSystem); });
    connect(m_addHeaderLnb, &QPushButton::clicked, this,
            [this] { AddHeaderChoice(&ChannelPlanEditor::AddHeaderLnb, m_headerLnb); });
    // Bandwidth has a handler of its own because its value comes from an edit, which the rule may
    // rewrite.
    connect(m_addHeaderBandwidth, &QPushButton::clicked, this,
            &PlanSettingsArea::AddHeaderBandwidth);
    connect(m_deleteHeaderSetting, &QPushButton::clicked, this,
            &PlanSettingsArea::DeleteHeaderSetting);
}

// Sets captions and widths and leaves values and selections alone, so it can run again once the
// rows are built.
void PlanSettingsArea::RefreshTexts() {
    m_optionsCaption->setText(UiText(TextId::AvailableOptionsCaption));
    m_defaultsCaption->setText(UiText(TextId::PlanDefaultsCaption));
    // The result of findChild is used unchecked, so the names must match those given in
    // BuildChannelRows.
    for (const SettingPlace& place : kChannelPlaces)
        SetCaption(findChild<CImageButton*>(QString("Add") + place.stem), Caption(place),
                   kImageButtonRoom);
    const std::pair<QPushButton*, TextId> headerButtons[] = {
        {m_addHeaderType, TextId::TypeCaption},
        {m_addHeaderSystem, TextId::SystemCaption},
        {m_addHeaderBandwidth, TextId::BandwidthCaption},
        {m_addHeaderLnb, TextId::LnbCaption}};
    for (const auto& [button, text] : headerButtons)
        SetCaption(button, UiText(text), kImageButtonRoom);
    for (QPushButton* button : {m_deleteChannelSetting, m_deleteHeaderSetting})
        SetCaption(button, UiText(TextId::DeleteSelectedButton), kSkinnedButtonRoom);
    m_bandwidthUnit->setText(UiText(TextId::MhzCaption));
    m_headerBandwidthUnit->setText(UiText(TextId::MhzCaption));
}

void PlanSettingsArea::CreateToolTips() {
    for (const SettingPlace& place : kChannelPlaces) {
        findChild<CImageButton*>(QString("Add") + place.stem)
            ->setToolTip(UiText(TextId::SettingButtonTip));
        // Looked up as a plain QWidget because the control is a combo box for some settings and a
        // line edit for others.
        findChild<QWidget*>(QString("Setting") + place.stem)->setToolTip(UiText(place.tip));
    }
    const std::pair<QWidget*, TextId> tips[] = {{m_addHeaderType, TextId::SettingButtonTip},
                                                {m_addHeaderSystem, TextId::SettingButtonTip},
                                                {m_addHeaderBandwidth, TextId::SettingButtonTip},
                                                {m_addHeaderLnb, TextId::SettingButtonTip},
                                                {m_headerType, TextId::SignalTypeTip},
                                                {m_headerSystem, TextId::TransmissionSystemTip},
                                                {m_headerBandwidth, TextId::BandwidthTip},
                                                {m_headerLnb, TextId::LnbSettingTip},
                                                {m_deleteChannelSetting, TextId::DeleteSelectedTip},
                                                {m_deleteHeaderSetting, TextId::DeleteSelectedTip}};
    for (const auto& [control, text] : tips)
        control->setToolTip(UiText(text));
}

void PlanSettingsArea::ShowSelection() {
    const PlanSelection selection = Selection();
    // The range is tested before any record is read; without a plan both types are empty and the
    // lists go back to analog.
    const bool planShown = selection.plan >= 0 && selection.plan < m_store.PlanCount();
    const std::string headerType =
        planShown ? m_store.Record(selection.plan).m_strHeaderType : std::string();
    // Selected first as the fallback: an empty or unknown type then leaves analog showing instead
    // of the type of the plan shown before.
    m_headerType->setCurrentIndex(kAnalogTypeIndex);
    SelectWord(m_headerType, TypeListWords(), headerType);
    // The selection above was made in code, so the handler has to be called to apply the field
    // states.
    OnCbnSelchangeHeaderType();

    QComboBox* type = Choice(ChannelSetting::Type).list;
    // planShown is tested first, so the record is not asked for with an index outside the store.
    const bool channelShown = planShown && selection.channel >= 0 &&
                              selection.channel < m_store.Record(selection.plan).ChannelCount();
    const std::string channelType = channelShown
                                        ? m_store.Record(selection.plan)
                                              .m_channels[static_cast<size_t>(selection.channel)]
                                              .Setting(ChannelSetting::Type)
                                        : std::string();
    // A word outside the vocabulary leaves the list as it is; the state is applied all the same.
    if (channelType.empty())
        type->setCurrentIndex(kAnalogTypeIndex);
    else
        SelectWord(type, TypeListWords(), channelType);
    OnCbnSelchangeType();
}

// ---- Field states ----

void PlanSettingsArea::OnCbnSelchangeType() {
    QComboBox* type = Choice(ChannelSetting::Type).list;
    if (type->currentIndex() < 0)
        return;
    // The rule gets the band as well as the type; without a chosen band it gets an empty text.
    const ChannelFieldState state = ChannelPlanEditor::ChannelFieldsFor(
        type->currentText().toStdString(), Band().toStdString());
    ApplyChannelState(state);
}

void PlanSettingsArea::ApplyChannelState(const ChannelFieldState& state) {
    // The state names a type of its own, and the list follows it even where it differs from the
    // one chosen.
    SelectWord(Choice(ChannelSetting::Type).list, TypeListWords(), state.type);
    const std::pair<ChannelSetting, bool> switches[] = {
        {ChannelSetting::Type, true},
        {ChannelSetting::System, true},
        {ChannelSetting::Lnb, state.lnb},
        {ChannelSetting::SpectralInversion, state.spectralInversion},
        {ChannelSetting::CodeRate, state.codeRate},
        {ChannelSetting::Constellation, state.constellation},
        {ChannelSetting::Carriers, state.carriers},
        {ChannelSetting::Guard, state.guard}};
    // List and button are switched together, so a setting that does not apply can be neither
    // chosen nor added.
    for (const auto& [setting, on] : switches)
        SetEnabled({Choice(setting).list, Choice(setting).add}, on);
    SetEnabled({m_offset.edit, m_offset.add}, state.offset);
    SetEnabled({m_bandwidth.edit, m_bandwidth.add}, state.bandwidth);
    SetEnabled({m_symbolRate.edit, m_symbolRate.add}, state.symbolRate);
    // An optional value that is not set leaves what the control holds, so the user's entry
    // survives the change of state.
    if (state.systemIndex)
        Choice(ChannelSetting::System).list->setCurrentIndex(*state.systemIndex);
    if (state.offsetText)
        m_offset.edit->setText(Q(*state.offsetText));
    if (state.bandwidthText)
        m_bandwidth.edit->setText(Q(*state.bandwidthText));
    if (state.symbolRateText)
        m_symbolRate.edit->setText(Q(*state.symbolRateText));
}

void PlanSettingsArea::OnCbnSelchangeHeaderType() {
    if (m_headerType->currentIndex() < 0)
        return;
    // Nothing is stored in the plan here; a default is handed to the rules when its add button is
    // clicked.
    ApplyHeaderState(ChannelPlanEditor::HeaderFieldsFor(m_headerType->currentText().toStdString(),
                                                        Band().toStdString()));
}

void PlanSettingsArea::ApplyHeaderState(const HeaderFieldState& state) {
    SelectWord(m_headerType, TypeListWords(), state.type);
    // Bandwidth is the one default that a state can switch off.
    SetEnabled({m_headerType, m_headerSystem, m_headerLnb, m_addHeaderType, m_addHeaderSystem,
                m_addHeaderLnb},
               true);
    SetEnabled({m_headerBandwidth, m_addHeaderBandwidth}, state.bandwidth);
    if (state.systemIndex)
        m_headerSystem->setCurrentIndex(*state.systemIndex);
    if (state.bandwidthText)
        m_headerBandwidth->setText(Q(*state.bandwidthText));
}

void PlanSettingsArea::OnCbnSelchangeSystem() {
    QComboBox* system = Choice(ChannelSetting::System).list;
    // The rule weighs the system against the band, so nothing is done until both are chosen.
    if (system->currentIndex() < 0 || m_page.band->currentIndex() < 0)
        return;
    const SystemRuleOutcome outcome = ChannelPlanEditor::ChannelSystemRule(
        system->currentText().toStdString(),
        Choice(ChannelSetting::Type).list->currentText().toStdString(), Band().toStdString());
    // The system is corrected before the state is applied, so a system index in the state has the
    // last word.
    if (outcome.systemIndex)
        system->setCurrentIndex(*outcome.systemIndex);
    if (outcome.channelState)
        ApplyChannelState(*outcome.channelState);
}

void PlanSettingsArea::OnCbnSelchangeHeaderSystem() {
    if (m_headerSystem->currentIndex() < 0 || m_page.band->currentIndex() < 0)
        return;
    // Same order as for the channel: first the corrected system, then the state, which may set the
    // system again.
    const SystemRuleOutcome outcome = ChannelPlanEditor::HeaderSystemRule(
        m_headerSystem->currentText().toStdString(), m_headerType->currentText().toStdString(),
        Band().toStdString());
    if (outcome.systemIndex)
        m_headerSystem->setCurrentIndex(*outcome.systemIndex);
    if (outcome.headerState)
        ApplyHeaderState(*outcome.headerState);
}

void PlanSettingsArea::OnCbnSelchangeBand() {
    const QString band = Band();
    // Emitted first, so directly connected slots have run before the settings are reset and the
    // selection is read below.
    emit BandChosen(band);
    const auto [channel, header] = ChannelPlanEditor::ResetSettingsForBand(band.toStdString());
    ApplyChannelState(channel);
    ApplyHeaderState(header);
    // Without a selected plan the controls take the new band's settings and no plan is changed.
    const int plan = Selection().plan;
    // item returns null for a row outside the list, which the test below catches before the text
    // is read.
    QListWidgetItem* row = m_page.plans->item(plan);
    if (plan < 0 || plan >= m_store.PlanCount() || !row)
        return;
    // The rules change the plan's band and return the label for its row, made from the text shown
    // so far.
    row->setText(Q(m_rules.ChangeBand(plan, band.toStdString(), row->text().toStdString())));
}

// ---- Channel settings ----

void PlanSettingsArea::AddChannelChoice(const ChoiceRow& row) {
    const std::string word =
        row.list->currentIndex() < 0 ? std::string() : row.list->currentText().toStdString();
    // An empty word ends here without reaching the rules; AddHeaderChoice, in contrast, passes it
    // on.
    if (word.empty())
        return;
    ShowChannelOutcome(m_rules.AddChannelChoice(Selection(), row.setting, word));
}

void PlanSettingsArea::AddChannelTyped(SettingOutcome (ChannelPlanEditor::*add)(PlanSelection,
                                                                                std::string_view),
                                       QLineEdit* edit) {
    const SettingOutcome outcome = (m_rules.*add)(Selection(), edit->text().toStdString());
    // The corrected text is written back whatever the change was, even when the value was refused
    // or already stored.
    if (outcome.editText)
        edit->setText(Q(*outcome.editText));
    // A value already stored changes nothing on the page.
    if (outcome.change != SettingChange::Unchanged)
        ShowChannelOutcome(outcome);
}

void PlanSettingsArea::DeleteChannelSetting() {
    // With no selected row the rules get an empty text and decide the outcome.
    ShowChannelOutcome(m_rules.DeleteChannelSetting(Selection(), SelectedRowText(m_page.config)));
}

void PlanSettingsArea::ShowChannelOutcome(const SettingOutcome& outcome) {
    const PlanSelection selection = Selection();
    // The rows are passed as a function, so they are gathered only when ShowOutcome has to fill
    // the list again.
    ShowOutcome(m_page.config, outcome, [this, selection] {
        return m_rules.ListChannelSettings(selection.plan, selection.channel);
    });
}

// ---- Plan defaults ----

void PlanSettingsArea::AddHeaderChoice(SettingOutcome (ChannelPlanEditor::*add)(int,
                                                                                std::string_view),
                                       QComboBox* list) {
    // A list without a selection gives an empty word, and the rule decides what becomes of it.
    const std::string word =
        list->currentIndex() < 0 ? std::string() : list->currentText().toStdString();
    ShowHeaderOutcome((m_rules.*add)(Selection().plan, word));
}

void PlanSettingsArea::AddHeaderBandwidth() {
    const SettingOutcome outcome =
        m_rules.AddHeaderBandwidth(Selection().plan, m_headerBandwidth->text().toStdString());
    if (outcome.editText)
        m_headerBandwidth->setText(Q(*outcome.editText));
    // An unchanged value leaves the selection and focus of the defaults list alone, as for typed
    // channel settings.
    if (outcome.change != SettingChange::Unchanged)
        ShowHeaderOutcome(outcome);
}

void PlanSettingsArea::DeleteHeaderSetting() {
    ShowHeaderOutcome(
        m_rules.DeleteHeaderSetting(Selection().plan, SelectedRowText(m_page.header)));
}

void PlanSettingsArea::ShowHeaderOutcome(const SettingOutcome& outcome) {
    ShowOutcome(m_page.header, outcome,
                [this] { return m_rules.ListHeaderSettings(Selection().plan); });
}

// A changed row is shown in place when the list holds it, else the list is filled again.
void PlanSettingsArea::ShowOutcome(QListWidget* list, const SettingOutcome& outcome,
                                   const std::function<std::vector<std::string>()>& rows) {
    switch (outcome.change) {
    // A refusal leaves rows, selection and focus as they were.
    case SettingChange::Refused:
        return;
    case SettingChange::Unchanged:
        // Reached from the choice and delete buttons, as the typed adds return before this. The
        // rows stay, and the last one is selected below.
        break;
    case SettingChange::Appended:
    case SettingChange::Replaced:
        // ShowChangedRow always succeeds for an appended row, so just a replaced row that the list
        // does not hold goes on to the refill.
        if (ShowChangedRow(list, outcome))
            break;
        [[fallthrough]];
    case SettingChange::Rebuilt:
        FillList(list, rows());
        break;
    case SettingChange::Removed:
        // This removes the list's current row, so it must still be the one whose text was given to
        // the rules.
        RemoveSelectedRow(list);
        break;
    }
    // Leaves the last row selected, so deleting again without another choice takes the settings
    // from the end upwards.
    SelectLastRow(list);
}

// ---- Helpers ----

// The page's selection: a plan row counts only while it is selected.
PlanSelection PlanSettingsArea::Selection() const {
    const QListWidgetItem* plan = m_page.plans->currentItem();
    if (!plan || !plan->isSelected())
        return {};
    // The channel is the current row whether selected or not, and -1 when there is none; callers
    // must allow for that.
    return {m_page.plans->currentRow(), m_page.channels->currentRow()};
}

QString PlanSettingsArea::Band() const {
    // Without a chosen band the text is empty, and the rules are asked with that.
    return m_page.band->currentIndex() < 0 ? QString() : m_page.band->currentText();
}

const PlanSettingsArea::ChoiceRow& PlanSettingsArea::Choice(ChannelSetting setting) const {
    const auto found =
        std::find_if(m_choices.begin(), m_choices.end(),
                     [setting](const ChoiceRow& row) { return row.setting == setting; });
    // Offset, Bandwidth and SymbolRate end here, as does any setting asked for before
    // BuildChannelRows has filled the rows.
    if (found == m_choices.end())
        throw std::logic_error("not a choice setting");
    return *found;
}
