/*
 * Edits, sends and receives channel plans. The widgets hold the selection and the typed text, the
 * store holds the plans, and row n of the plan list stands for plan n of the store, so the two are
 * changed together. Typing notes which plan and channel the text belongs to, and leaving a field
 * or pressing Return applies it to those noted rows, not to the selection of the moment. A send
 * runs on its own thread with the page greyed and ends in OnSendFinished; a receive runs inside a
 * modal dialog.
 */
#include "ui/advanced/ChannelPlanEditorPage.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentFamily.h"
#include "core/EquipmentInfo.h"
#include "plans/ChannelEdit.h"
#include "plans/ChannelPlanEditor.h"
#include "plans/PlanListOrder.h"
#include "plans/PlanNames.h"
#include "plans/PlanRows.h"
#include "plans/PlanStore.h"
#include "plans/UnsavedPlans.h"
#include "ui/advanced/ChannelList.h"
#include "ui/advanced/DecimalEdit.h"
#include "ui/advanced/PlanSendJob.h"
#include "ui/advanced/PlanSettingsArea.h"
#include "ui/advanced/ReceivePlans.h"
#include "ui/advanced/UtilityWindow.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/WindowModal.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextEdit>

#include <algorithm>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// An instrument whose plans can be sent and received.
bool InstrumentIdentified() {
    // Held in a local so that the tests below judge one and the same identity. A modelId of -1
    // counts as no model.
    const EquipmentIdentity id = g_pEquipmentInfo->Identity();
    return !id.name.empty() && !id.port.empty() && !id.version.empty() &&
           IsFirmwareFamily(id.familyId) && id.modelId != -1;
}

constexpr int kSettingsBottomMargin = 2;

void Place(QWidget* widget, int x, int y, int width, int height) {
    widget->setGeometry(x, y, width, height);
}

// Row -1 selects nothing; item() then returns null and there is nothing to scroll to.
void SelectRow(QListWidget* list, int row) {
    list->setCurrentRow(row);
    if (QListWidgetItem* item = list->item(row))
        list->scrollToItem(item);
}

} // namespace

ChannelPlanEditorPage::ChannelPlanEditorPage(QWidget* window)
    : QWidget(window), m_store(std::make_unique<PlanStore>()),
      m_rules(std::make_unique<ChannelPlanEditor>(*m_store)) {
    setObjectName("PlanEditorPage");
    BuildControls();
    Connect();
    // From here on the plan editor's messages and a request to discard unsaved plans reach this
    // page. The lambda holds a bare this, so the destructor has to take both back.
    SetPlanEditorMessages(this);
    SetUnsavedPlansDiscard([this] { DiscardUnsavedChanges(); });
    if (g_pEquipmentInfo->Identity().name.empty()) {
        SetTransferButtonsEnabled(false);
        SetSaveButtonsEnabled(false);
    }
    RefreshTexts();
}

ChannelPlanEditorPage::~ChannelPlanEditorPage() {
    SetPlanEditorMessages(nullptr);
    SetUnsavedPlansDiscard({});
    // A send or a file job cut short by the page's end never reports: its mark must not outlive
    // it.
    if (m_bSending || IsWorking())
        g_bPlanTransferBusy = false;
}

// Places the controls at fixed coordinates through a few local helpers. Captions and buttons are
// created without text; RefreshTexts fills them in. FitHeight later tells by the y positions set
// here which controls stand below the lists.
void ChannelPlanEditorPage::BuildControls() {
    const auto caption = [this](TextId text, int x, int y, int width) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet("background: rgb(204,204,204);");
        Place(label, x, y, width, 18);
        // Remembered with its text id, so that RefreshTexts can set the words again without a
        // member for each label.
        m_captions.emplace_back(label, text);
        return label;
    };
    const auto list = [this](const char* name, int x, int y, int width, int height) {
        auto* widget = new QListWidget(this);
        widget->setObjectName(name);
        Place(widget, x, y, width, height);
        return widget;
    };
    const auto small = [this](const char* name, int x, int y, int width) {
        auto* button = new ThemeButton(this);
        button->setObjectName(name);
        Place(button, x, y, width, 24);
        button->SetSkin("Tahoma", 1);
        return button;
    };
    const auto edit = [this](const char* name, int x, int y, int width, int maxLength) {
        auto* line = new QLineEdit(this);
        line->setObjectName(name);
        Place(line, x, y, width, 22);
        // A maxLength of 0 keeps the line edit's own limit; Frequency and Spacing use that.
        if (maxLength > 0)
            line->setMaxLength(maxLength);
        return line;
    };
    const auto radio = [this](const char* name, int x, int y, int width) {
        auto* button = new QRadioButton(this);
        button->setObjectName(name);
        // Qt would otherwise treat the radio buttons of one parent as a single group, and ticking
        // Video would untick Protected. The price is that the page must keep each pair, Protected
        // with Modifiable and Video with Centre, opposite by hand.
        button->setAutoExclusive(false);
        Place(button, x, y, width, 20);
        return button;
    };

    caption(TextId::PlanListCaption, 6, 4, 190);
    m_planList = list("PlanList", 6, 24, 190, 168);
    // Rows of one height: a row added needs no new layout of all the others.
    m_planList->setUniformItemSizes(true);
    m_newPlan = small("NewPlan", 6, 196, 44);
    m_deletePlan = small("DeletePlan", 53, 196, 41);
    m_planUp = small("PlanUp", 97, 196, 38);
    m_planDown = small("PlanDown", 138, 196, 58);
    caption(TextId::PlanNameCaption, 6, 226, 80);
    // The 12 here and the 8 of the channel name are the same limits that OnEnKillfocusPlanName,
    // OnEnKillfocusChannelName and ApplyChannelEdit test; change them together.
    m_planName = edit("PlanName", 90, 224, 106, 12);
    caption(TextId::BandCaption, 6, 252, 80);
    m_band = new QComboBox(this);
    m_band->setObjectName("Band");
    // The order counts: OnBnClickedNewPlan and ShowPlan choose by index, 0 for SAT and 1 for TER,
    // and -1 shows no band.
    m_band->addItems({"SAT", "TER"});
    m_band->setCurrentIndex(-1);
    Place(m_band, 90, 250, 106, 22);
    m_protected = radio("Protected", 6, 278, 95);
    m_modifiable = radio("Modifiable", 102, 278, 95);

    // The channel column is wide enough for its two buttons' captions side by side.
    caption(TextId::ChannelsCaption, 206, 4, 222);
    m_channelList = new ChannelListView(this);
    m_channelList->setObjectName("ChannelList");
    m_channelRows = new ChannelListModel(*m_store, m_channelList);
    m_channelList->setModel(m_channelRows);
    Place(m_channelList, 206, 24, 222, 168);
    m_newChannel = small("NewChannel", 206, 196, 106);
    m_deleteChannel = small("DeleteChannel", 314, 196, 114);
    caption(TextId::ChannelNameCaption, 206, 226, 110);
    m_channelName = edit("ChannelName", 318, 224, 110, 8);
    caption(TextId::FrequencyCaption, 206, 252, 110);
    m_frequency = edit("Frequency", 318, 250, 110, 0);
    m_spacingLabel = caption(TextId::ChannelSpacingCaption, 206, 278, 140);
    m_spacing = edit("Spacing", 348, 276, 80, 0);
    m_video = radio("Video", 206, 300, 90);
    m_centre = radio("Centre", 300, 300, 96);

    caption(TextId::CurrentConfigCaption, 438, 4, 146);
    m_configList = list("ConfigList", 438, 24, 146, 120);
    caption(TextId::PlanDefaultsCaption, 590, 4, 178);
    m_headerList = list("HeaderList", 590, 24, 178, 120);
    m_messages = new QTextEdit(this);
    m_messages->setObjectName("PlanMessages");
    m_messages->setReadOnly(true);
    m_messages->setAcceptRichText(false);
    Place(m_messages, 438, 150, 330, 172);

    const auto transfer = [this](const char* name, int slot) {
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        // Seven slots fit the page's width: slot 6 starts at 6 + 6 * 109 = 660 and ends at 766,
        // just inside the progress bar's right edge at 768.
        Place(button, 6 + slot * 109, 328, 106, 26);
        button->setAutoDefault(true); // Return presses it, as in a dialog
        return button;
    };
    m_loadPlanSet = transfer("LoadPlanSet", 0);
    m_loadOnePlan = transfer("LoadOnePlan", 1);
    m_receivePlans = transfer("ReceivePlans", 2);
    m_savePlanSet = transfer("SavePlanSet", 3);
    m_saveOnePlan = transfer("SaveOnePlan", 4);
    m_sendAllPlans = transfer("SendAllPlans", 5);
    m_sendOnePlan = transfer("SendOnePlan", 6);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("PlanProgress");
    m_progress->setValue(0);
    Place(m_progress, 6, 360, 762, 16);
    // Comes after the lists and the band box, because it is handed their pointers here.
    m_settings = new PlanSettingsArea(
        *m_store, *m_rules, {m_planList, m_channelList, m_configList, m_headerList, m_band}, this);
    Place(m_settings, 6, 380, 762, m_settings->sizeHint().height());
    // The number fields are watched for characters that do not belong in a number, and Spacing for
    // losing the focus as well; the two lists are watched for the arrow keys. eventFilter handles
    // them all.
    for (QLineEdit* numeric : {m_frequency, m_spacing})
        numeric->installEventFilter(this);
    for (QAbstractItemView* rows :
         std::initializer_list<QAbstractItemView*>{m_planList, m_channelList})
        rows->installEventFilter(this);
}

void ChannelPlanEditorPage::Connect() {
    // Spacing and the choice between video and centre exist for TER alone, so another band hides
    // them. A switch to TER starts with Video ticked.
    connect(m_settings, &PlanSettingsArea::BandChosen, this, [this](const QString& band) {
        ShowSpacingControls(band == "TER");
        if (band == "TER") {
            m_video->setChecked(true);
            m_centre->setChecked(false);
        }
    });
    connect(m_newPlan, &QPushButton::clicked, this, &ChannelPlanEditorPage::OnBnClickedNewPlan);
    connect(m_deletePlan, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedDeletePlan);
    connect(m_planUp, &QPushButton::clicked, this, &ChannelPlanEditorPage::OnBnClickedPlanUp);
    connect(m_planDown, &QPushButton::clicked, this, &ChannelPlanEditorPage::OnBnClickedPlanDown);
    // The radio buttons are connected by clicked, not toggled: setChecked from code does not emit
    // it, so showing a plan does not rewrite its protection.
    connect(m_protected, &QRadioButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedProtected);
    connect(m_modifiable, &QRadioButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedModifiable);
    connect(m_newChannel, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedNewChannel);
    connect(m_deleteChannel, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedDeleteChannel);
    connect(m_loadOnePlan, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedLoadOnePlan);
    connect(m_saveOnePlan, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedSaveOnePlan);
    connect(m_receivePlans, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedReceivePlans);
    connect(m_sendOnePlan, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedSendOnePlan);
    connect(m_sendAllPlans, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedSendAllPlans);
    connect(m_loadPlanSet, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedLoadPlanSet);
    connect(m_savePlanSet, &QPushButton::clicked, this,
            &ChannelPlanEditorPage::OnBnClickedSavePlanSet);
    connect(m_planList, &QListWidget::itemClicked, this, &ChannelPlanEditorPage::OnNmClickPlanList);
    connect(m_channelList, &QListView::clicked, this, &ChannelPlanEditorPage::OnNmClickChannelList);
    connect(m_video, &QRadioButton::clicked, this, &ChannelPlanEditorPage::OnBnClickedVideo);
    connect(m_centre, &QRadioButton::clicked, this, &ChannelPlanEditorPage::OnBnClickedCentre);
    // textEdited is emitted for the user's typing and not for setText. Fields filled in from the
    // store therefore leave the noted rows alone, and a later loss of focus finds nothing to
    // apply.
    connect(m_planName, &QLineEdit::textEdited, this, &ChannelPlanEditorPage::RememberPlanRow);
    connect(m_planName, &QLineEdit::editingFinished, this,
            &ChannelPlanEditorPage::OnEnKillfocusPlanName);
    for (QLineEdit* field : {m_channelName, m_frequency, m_spacing})
        connect(field, &QLineEdit::textEdited, this, &ChannelPlanEditorPage::RememberChannelRows);
    // Moving the focus first lets the field's own leaving handler run: a new spacing has then
    // already been worked into the frequency text when ApplyChannelEdit reads it. Return in
    // Frequency thus applies the same text more than once, so a repeat must give the same result.
    for (QLineEdit* field : {m_channelName, m_frequency, m_spacing, m_planName})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            m_channelList->setFocus();
            ApplyChannelEdit();
        });
    connect(m_frequency, &QLineEdit::editingFinished, this,
            &ChannelPlanEditorPage::ApplyChannelEdit);
    connect(m_channelName, &QLineEdit::editingFinished, this,
            &ChannelPlanEditorPage::OnEnKillfocusChannelName);
    connect(m_messages, &QTextEdit::textChanged, this, [this] {
        // characterCount includes the closing paragraph mark that even an empty document has,
        // hence the -1.
        if (m_messages->document()->characterCount() - 1 < kMessageLimit)
            return;
        // clear() changes the text too and would call this handler again from within itself.
        const QSignalBlocker quiet(m_messages);
        m_messages->clear();
        WriteLog("Status window reached the maximum size");
    });
}

// Workers may write here: the text reaches the window on the GUI thread.
void ChannelPlanEditorPage::Append(const std::string& text) {
    // On the GUI thread the text is written at once, so it stands in the window before the
    // caller's next step, such as a box. From a worker it is posted with its own copy of the text.
    if (IsGuiThread()) {
        AppendMessage(Q(text));
        return;
    }
    PostToGui(this, [this, text] { AppendMessage(Q(text)); });
}

// A range of 0 would turn the bar into a busy indicator that never stops.
void ChannelPlanEditorPage::ProgressRange(int maximum) {
    PostToGui(this, [this, maximum] { m_progress->setRange(0, std::max(1, maximum)); });
}

void ChannelPlanEditorPage::ShowProgressIdle() {
    // Touches the bar directly, unlike the two posting methods around it, so it belongs to the GUI
    // thread. It also replaces whatever range the last job had set.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

void ChannelPlanEditorPage::ProgressPosition(int position) {
    PostToGui(this, [this, position] { m_progress->setValue(position); });
}

void ChannelPlanEditorPage::AppendMessage(const QString& text) {
    // While m_heldMessages is set, texts collect there in the order they arrive and the window
    // stays as it is.
    if (m_heldMessages) {
        *m_heldMessages += text;
        return;
    }
    // insertPlainText writes at the cursor, which the user may have moved by clicking into the
    // text.
    m_messages->moveCursor(QTextCursor::End);
    m_messages->insertPlainText(text);
}

// One refusal told in its three places: the message window, a box and the day log.
void ChannelPlanEditorPage::Report(TextId text, const char* logLine, BoxKind kind) {
    // The box comes last because it waits for the user; the log and the message window already
    // tell the reason while it is open.
    WriteLog(logLine);
    AppendMessage(UiText(text) + "\n");
    Prompts().ShowMessage(
        LanguageText(text),
        LanguageText(kind == BoxKind::Error ? TextId::Error : TextId::Information), kind,
        BoxButtons::Ok);
}

// Makes a page that is too tall fit the given height by shortening the upper part. With a settings
// area 200 high, the need is 380 + 200 + 2 = 582; a height of 560 falls 22 short, so whatever
// starts below the plan list moves up 22 and the three tall fields lose 22. Enough height changes
// nothing, and a later call with more height does not stretch the page again.
void ChannelPlanEditorPage::FitHeight(int height) {
    const int shortfall = m_settings->geometry().bottom() + 1 + kSettingsBottomMargin - height;
    if (shortfall <= 0)
        return;
    const int listsBottom = m_planList->geometry().bottom();
    for (QWidget* lower : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (lower->y() > listsBottom)
            lower->move(lower->x(), lower->y() - shortfall);
    // The message window starts above the lists' bottom and so was not moved, but it reaches down
    // almost to the transfer buttons and must shrink by the same amount to stay clear of them.
    for (QWidget* list : std::initializer_list<QWidget*>{m_planList, m_channelList, m_messages})
        list->resize(list->width(), list->height() - shortfall);
}

int ChannelPlanEditorPage::PlanRowCount() const {
    return m_planList->count();
}

// Returns the plan selected, or -1. A list can keep a current row that is not selected, so both
// are asked; the test against PlanCount keeps a row without a plan in the store from being used as
// an index.
int ChannelPlanEditorPage::SelectedPlan() const {
    const int row = m_planList->currentRow();
    return row >= 0 && row < m_store->PlanCount() && m_planList->currentItem() &&
                   m_planList->currentItem()->isSelected()
               ? row
               : -1;
}

// Returns the selected channel's row, or -1. A result of 0 or more also means that SelectedPlan()
// is valid, and callers index the store with it unasked.
int ChannelPlanEditorPage::SelectedChannel() const {
    const int plan = SelectedPlan();
    const int row = m_channelList->currentRow();
    return plan >= 0 && row >= 0 && row < m_store->Record(plan).ChannelCount() ? row : -1;
}

void ChannelPlanEditorPage::SelectPlanRow(int row) {
    SelectRow(m_planList, row);
}

void ChannelPlanEditorPage::SetTransferButtonsEnabled(bool enable) {
    for (QPushButton* button : {m_receivePlans, m_sendAllPlans, m_sendOnePlan})
        button->setEnabled(enable);
}

void ChannelPlanEditorPage::SetSaveButtonsEnabled(bool enable) {
    m_saveOnePlan->setEnabled(enable);
    m_savePlanSet->setEnabled(enable);
}

// Sets the captions and decides anew what can be pressed: sending and receiving need the full
// identity that InstrumentIdentified asks for, saving needs at least one plan row.
void ChannelPlanEditorPage::UpdateTransferButtons() {
    m_receivePlans->setText(UiText(TextId::ReceivePlans));
    m_savePlanSet->setText(UiText(TextId::SavePlanSet));
    m_saveOnePlan->setText(UiText(TextId::SaveOnePlan));
    m_sendAllPlans->setText(UiText(TextId::SendAllPlans));
    m_sendOnePlan->setText(UiText(TextId::SendOnePlan));
    SetTransferButtonsEnabled(InstrumentIdentified());
    SetSaveButtonsEnabled(m_planList->count() > 0);
}

// Sets each text again in the current language. The transfer and save buttons also get their
// enabled state from this call, through UpdateTransferButtons, so a state set by hand before it
// does not last.
void ChannelPlanEditorPage::RefreshTexts() {
    UpdateTransferButtons();
    for (const auto& [label, text] : m_captions)
        label->setText(UiText(text));
    m_loadPlanSet->setText(UiText(TextId::LoadPlanSet));
    m_loadOnePlan->setText(UiText(TextId::LoadOnePlan));
    m_newPlan->setText(UiText(TextId::EditorNew));
    m_planUp->setText(UiText(TextId::PlanUp));
    m_deletePlan->setText(UiText(TextId::PlanDel));
    m_planDown->setText(UiText(TextId::PlanDown));
    m_modifiable->setText(UiText(TextId::ReadWriteAttribute));
    m_protected->setText(UiText(TextId::ReadOnlyAttribute));
    m_newChannel->setText(UiText(TextId::NewChannel));
    m_deleteChannel->setText(UiText(TextId::DeleteChannel));
    m_video->setText(UiText(TextId::VideoCaption));
    m_centre->setText(UiText(TextId::CentreCaption));
    m_settings->RefreshTexts();
}

void ChannelPlanEditorPage::CreateToolTips() {
    const int modelId = g_pEquipmentInfo->Identity().modelId;
    // The numbers are text ids, cast to TextId below. The model is looked at once, during this
    // call, so a different instrument needs another call to change the plan name's tip.
    const std::pair<QWidget*, int> tips[] = {
        {m_loadPlanSet, 410},   {m_loadOnePlan, 411},  {m_savePlanSet, 412},
        {m_saveOnePlan, 413},   {m_receivePlans, 414}, {m_sendAllPlans, 415},
        {m_sendOnePlan, 416},   {m_planList, 417},     {m_planName, modelId == 60 ? 660 : 418},
        {m_band, 419},          {m_headerList, 420},   {m_newPlan, 421},
        {m_deletePlan, 422},    {m_planUp, 423},       {m_planDown, 424},
        {m_channelList, 438},   {m_configList, 439},   {m_channelName, 440},
        {m_frequency, 441},     {m_spacing, 442},      {m_newChannel, 443},
        {m_deleteChannel, 444}, {m_messages, 445},     {m_protected, 651},
        {m_modifiable, 651},    {m_video, 652},        {m_centre, 653}};
    for (const auto& [control, text] : tips)
        control->setToolTip(UiText(static_cast<TextId>(text)));
    m_settings->CreateToolTips();
}

// Hiding leaves the contents alone: for a SAT plan the spacing field may still hold the text of an
// earlier TER channel.
void ChannelPlanEditorPage::ShowSpacingControls(bool show) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_spacing, m_spacingLabel, m_video, m_centre})
        control->setVisible(show);
}

void ChannelPlanEditorPage::SetProtectionRadios(bool modifiable) {
    m_modifiable->setChecked(modifiable);
    m_protected->setChecked(!modifiable);
}

void ChannelPlanEditorPage::EmptyChannelFields() {
    m_channelName->clear();
    m_frequency->clear();
    m_spacing->clear();
}

// Remembered rows never outlive the rows they named.
void ChannelPlanEditorPage::ForgetEditedRows() {
    // With -1 the handlers for leaving a field find no row to work on and return, so text left in
    // a field cannot land in a plan that has since moved into that row.
    m_nEditPlanIndex = -1;
    m_nEditChannelIndex = -1;
}

void ChannelPlanEditorPage::RememberPlanRow() {
    m_nEditPlanIndex = SelectedPlan();
}

// Noted while the user types, so that the text goes to the channel it was typed for even if the
// selection has changed by the time it is applied.
void ChannelPlanEditorPage::RememberChannelRows() {
    m_nEditPlanIndex = SelectedPlan();
    m_nEditChannelIndex = SelectedChannel();
}

// The plan index is tested before Record() is asked with it; the order of the conditions matters.
// The callers index the store with both rows once this has said true.
bool ChannelPlanEditorPage::EditedChannelExists() const {
    return m_nEditPlanIndex >= 0 && m_nEditPlanIndex < m_store->PlanCount() &&
           m_nEditChannelIndex >= 0 &&
           m_nEditChannelIndex < m_store->Record(m_nEditPlanIndex).ChannelCount();
}

void ChannelPlanEditorPage::OnBnClickedNewPlan() {
    SetSaveButtonsEnabled(true);
    // Drops the selection before the store is asked for room, so a refusal leaves the page with no
    // plan selected.
    m_planList->setCurrentRow(-1);
    if (m_store->IsFull()) {
        PlanStore::RefuseNewPlan();
        return;
    }
    for (QListWidget* list : {m_headerList, m_configList})
        list->clear();
    m_channelName->clear();
    m_frequency->clear();
    // The store chooses the row and the list inserts at that same row, which keeps row n and plan
    // n together. Selecting the row from code emits no click, so the fields are filled in by hand
    // here instead of by ShowPlan.
    const int row = m_store->NewPlan();
    m_channelRows->ShowPlan(row);
    m_planList->insertItem(row, "(TER)" + UiText(TextId::EditorNew));
    SelectPlanRow(row);
    m_band->setCurrentIndex(1);
    m_planName->setText(UiText(TextId::EditorNew));
    WriteLog("Added new Plan : (TER)no_name");
    AppendMessage(UiText(TextId::NewPlanAdded) + "\n");
    SetProtectionRadios(false);
    ShowSpacingControls(true);
    ForgetEditedRows();
    m_settings->ShowSelection();
}

void ChannelPlanEditorPage::OnBnClickedDeletePlan() {
    // Taken before the question, so the answer applies to the plan that was selected when the
    // button was pressed.
    const int row = SelectedPlan();
    if (row < 0) {
        Report(TextId::SelectPlanToDelete, "Please select a Plan to delete", BoxKind::Error);
        return;
    }
    if (Prompts().ShowMessage(LanguageText(TextId::DeleteSelectedPlanQuestion),
                              LanguageText(TextId::Information), BoxKind::Question,
                              BoxButtons::YesNo) == BoxAnswer::Yes) {
        // The channel model reads the store by plan number and has to let go first; after
        // RemovePlan that number would mean the next plan, or none.
        m_channelRows->ShowPlan(-1);
        m_store->RemovePlan(row);
        // takeItem removes the row but hands the item over to the caller, who must delete it.
        delete m_planList->takeItem(row);
        for (QListWidget* list : {m_configList, m_headerList})
            list->clear();
        EmptyChannelFields();
        m_planName->clear();
        m_band->setCurrentIndex(-1);
        AppendMessage(UiText(TextId::PlanDeleted) + "\n");
        WriteLog("Deleted the selected Plan");
        m_store->RecomputeModifiedFlag();
        ForgetEditedRows();
        if (m_planList->count() > 0) {
            // The plan that moved up into the freed row is selected, or the last one: after
            // deleting row 4 of five plans, min(4, 3) gives row 3.
            SelectPlanRow(std::min(row, m_planList->count() - 1));
            ShowPlan();
        }
    }
    if (m_planList->count() == 0) {
        UncheckPlanRadios();
        SetSaveButtonsEnabled(false);
    }
}

// The plans as they were last loaded, received or saved; the selection stays on its row where
// that row is still there.
void ChannelPlanEditorPage::DiscardUnsavedChanges() {
    // Read before ClearLists, which empties the list and with it the current row.
    const int selected = m_planList->currentRow();
    ForgetEditedRows();
    // The lists are emptied before the store replaces its plans, so that the channel model does
    // not point at a plan being exchanged.
    ClearLists();
    const std::vector<std::string> labels = m_store->RestoreKeptPlans();
    WriteLog("Unsaved changes of the channel plans discarded");
    if (labels.empty()) {
        UncheckPlanRadios();
        SetSaveButtonsEnabled(false);
        return;
    }
    for (const std::string& label : labels)
        m_planList->addItem(Q(label));
    // With four plans restored, a former row 6 becomes 3, and -1, nothing selected, becomes 0. The
    // list is not empty at this point, so the upper bound is at least 0.
    SelectPlanRow(std::clamp(selected, 0, m_planList->count() - 1));
    ShowPlan();
}

// Leaves both radio buttons of each pair unticked, which is how the page looks without a plan.
void ChannelPlanEditorPage::UncheckPlanRadios() {
    for (QRadioButton* button : {m_protected, m_modifiable, m_video, m_centre})
        button->setChecked(false);
}

void ChannelPlanEditorPage::OnBnClickedPlanUp() {
    const int row = SelectedPlan();
    if (row <= 0)
        return;
    // The store, the channel model and the list take the same step, each in its own way.
    // FollowSwap only renumbers, so the channel list keeps its selection and scroll position.
    // Taking the item out disturbs the plan selection, which is then set again on the new row.
    m_store->SwapPlans(row, row - 1);
    m_channelRows->FollowSwap(row, row - 1);
    m_planList->insertItem(row - 1, m_planList->takeItem(row));
    SelectPlanRow(row - 1);
    WriteLog("Plan index changed -> UP");
    AppendMessage(UiText(TextId::PlanMoved) + "\n");
    ForgetEditedRows();
}

void ChannelPlanEditorPage::OnBnClickedPlanDown() {
    const int row = SelectedPlan();
    if (row < 0 || row >= m_planList->count() - 1)
        return;
    m_store->SwapPlans(row, row + 1);
    m_channelRows->FollowSwap(row, row + 1);
    // The item is taken out before it is put back, so row + 1 counts in the shortened list: moving
    // B down in A, B, C leaves A, C, and inserting at 2 gives A, C, B.
    m_planList->insertItem(row + 1, m_planList->takeItem(row));
    SelectPlanRow(row + 1);
    WriteLog("Plan index changed -> DOWN");
    AppendMessage(UiText(TextId::PlanMoved) + "\n");
    ForgetEditedRows();
}

// A click on a button that is already ticked would untick it, since the buttons are not exclusive.
// Setting the pair again keeps exactly one ticked; the same goes for Video and Centre.
void ChannelPlanEditorPage::OnBnClickedProtected() {
    SetProtectionRadios(false);
    ChangeSelectedProtection("PROT");
}

void ChannelPlanEditorPage::OnBnClickedModifiable() {
    SetProtectionRadios(true);
    ChangeSelectedProtection("MOD");
}

// A new protection is an edit like any other: the unsaved-plans question guards it, and No puts
// the old one back.
void ChannelPlanEditorPage::ChangeSelectedProtection(std::string_view protection) {
    const int row = SelectedPlan();
    // A click that repeats the stored protection is not an edit and does not mark the plan as
    // modified.
    if (row < 0 || m_store->Record(row).m_strProtection == protection)
        return;
    m_store->SetProtection(row, protection);
    m_store->MarkModified(row);
}

void ChannelPlanEditorPage::OnBnClickedNewChannel() {
    const int plan = SelectedPlan();
    if (plan < 0) {
        Report(TextId::SelectPlanBeforeAddingChannel,
               "Please select Plan file for adding Channel Plan\n", BoxKind::Information);
        return;
    }
    m_configList->clear();
    const std::string band = m_store->Record(plan).m_strBand;
    if (band != "TER" && band != "SAT")
        return;
    const bool terrestrial = band == "TER";
    // A channel keeps its frequencies in two units: video as whole kHz, centre as text in MHz. For
    // TER, 497250 is 497.25 MHz and the centre lies 2.75 MHz higher at 500.00; for SAT both are
    // 11250.25 MHz. The label carries the name with the video frequency in brackets.
    PlanChannel channel;
    channel.video = terrestrial ? "497250" : "11250250";
    channel.centre = terrestrial ? "500.00" : "11250.25";
    channel.label = terrestrial ? "no-name(497.25)" : "no-name(11250.25)";
    m_channelName->setText("no-name");
    m_frequency->setText(terrestrial ? "497.25" : "11250.25");
    if (terrestrial) {
        m_spacing->setText("8.00");
        m_video->setChecked(true);
        m_centre->setChecked(false);
    }
    WriteLog(std::string(terrestrial ? "Added one TER Channel : " : "Added one SAT Channel : ") +
             channel.label);
    AppendMessage(UiText(terrestrial ? TextId::TerChannelAdded : TextId::SatChannelAdded) + "\n");
    // The row is looked up first because the channel is moved from in the next call. Inserting at
    // that row keeps the plan in frequency order, which the channel list shows without sorting.
    const int row = FindRowForFrequency(m_store->Record(plan), ChannelVideoKhz(channel));
    m_store->AddChannel(plan, row, std::move(channel));
    // The reset makes the new row visible but drops the view's selection, so the row is selected
    // afterwards.
    m_channelRows->ShowPlan(plan);
    m_channelList->setCurrentRow(row);
    m_store->MarkModified(plan);
    m_settings->ShowSelection();
}

void ChannelPlanEditorPage::OnBnClickedDeleteChannel() {
    g_bPlanModified = true;
    const int plan = SelectedPlan();
    const int channel = SelectedChannel();
    if (plan < 0 || channel < 0) {
        Report(TextId::SelectChannelToDelete, "Please select Channel to delete", BoxKind::Error);
        return;
    }
    m_store->DeleteChannel(plan, channel);
    // The model must hear of the removal before the view is counted or a row is chosen. The next
    // channel then takes the old one's place: after deleting row 2 of three, min(2, 1) selects row
    // 1.
    m_channelRows->ShowPlan(plan);
    WriteLog("Deleted the selected Channel");
    AppendMessage(UiText(TextId::ChannelDeleted) + "\n");
    m_store->MarkModified(plan);
    ForgetEditedRows();
    if (m_channelList->count() > 0) {
        m_channelList->setCurrentRow(std::min(channel, m_channelList->count() - 1));
        ShowChannelConfig();
    } else {
        m_configList->clear();
        EmptyChannelFields();
    }
}

void ChannelPlanEditorPage::OnNmClickPlanList() {
    // The field the user left for this click has already lost the focus and applied its text, so
    // forgetting the rows here loses no edit.
    ForgetEditedRows();
    if (SelectedPlan() < 0)
        return;
    ShowPlan();
    m_headerList->setCurrentRow(0);
    // Keeps the arrow keys working on the plans, since eventFilter acts for the list that has the
    // focus.
    m_planList->setFocus();
}

void ChannelPlanEditorPage::OnNmClickChannelList() {
    ForgetEditedRows();
    if (SelectedChannel() >= 0)
        ShowChannelConfig();
}

// The settings, spacing and name of the selected channel.
void ChannelPlanEditorPage::ShowChannelConfig() {
    const int plan = SelectedPlan();
    const int row = SelectedChannel();
    // Cleared before the row is tested, so that without a channel the list does not go on showing
    // the settings of the one before.
    m_configList->clear();
    if (row < 0)
        return;
    for (const std::string& setting : m_rules->ListChannelSettings(plan, row))
        m_configList->addItem(Q(setting));
    const PlanChannel& channel = m_store->Record(plan).m_channels[static_cast<size_t>(row)];
    // Video is ticked to match the frequency field, which is filled below from the label, and the
    // label carries the video frequency. A SAT channel has these controls hidden and skips them.
    if (m_store->Record(plan).m_strBand == "TER") {
        m_spacing->setText(Q(ChannelSpacingText(channel)));
        m_video->setChecked(true);
        m_centre->setChecked(false);
    }
    const ChannelLabelParts label = SplitChannelLabel(channel.label);
    m_channelName->setText(Q(label.name));
    m_frequency->setText(Q(label.frequency));
    m_settings->ShowSelection();
}

// Fills the whole page from the selected plan. It empties the channel side first, so a plan
// without channels leaves nothing behind from the one shown before, and then selects the first
// channel, if there is one, to fill the channel fields.
void ChannelPlanEditorPage::ShowPlan() {
    m_channelRows->ShowPlan(-1);
    m_headerList->clear();
    m_configList->clear();
    m_channelName->clear();
    m_frequency->clear();
    const int plan = SelectedPlan();
    // The name is taken from the row's text, where OnEnKillfocusPlanName writes it and where
    // RowName reads it for sending.
    const QString name = m_planList->currentItem()
                             ? Q(SplitPlanRow(m_planList->currentItem()->text().toStdString()).name)
                             : QString();
    const bool terrestrial = plan >= 0 && m_store->Record(plan).m_strBand == "TER";
    m_band->setCurrentIndex(terrestrial ? 1 : 0);
    m_planName->setText(name);
    ShowSpacingControls(terrestrial);
    if (terrestrial) {
        m_video->setChecked(true);
        m_centre->setChecked(false);
    }
    if (plan < 0)
        return;
    // A protection other than MOD, an empty one included, shows as protected.
    SetProtectionRadios(m_store->Record(plan).m_strProtection == "MOD");
    for (const std::string& row : m_rules->ListHeaderSettings(plan))
        m_headerList->addItem(Q(row));
    // The store keeps every plan's channels in frequency order, as they were read and edited.
    m_channelRows->ShowPlan(plan);
    if (m_channelList->count() > 0) {
        m_channelList->setCurrentRow(0);
        ShowChannelConfig();
        m_configList->setCurrentRow(0);
        m_headerList->setCurrentRow(0);
    }
    // Called again although ShowChannelConfig has done so, because the first rows of the two
    // settings lists were selected after that call. A plan without channels gets its only call
    // here.
    m_settings->ShowSelection();
}

void ChannelPlanEditorPage::ClearEditor() {
    m_store->ClearAllPlans();
    ForgetEditedRows();
}

// The lists let go of the plans before the store does.
void ChannelPlanEditorPage::ClearPage() {
    ClearLists();
    ClearEditor();
}

void ChannelPlanEditorPage::ClearLists() {
    m_planName->clear();
    m_band->setCurrentIndex(-1);
    EmptyChannelFields();
    // The model stops reading the plans here. The callers go on to clear or replace them in the
    // store, and rowCount would otherwise ask for a plan that is gone.
    m_channelRows->ShowPlan(-1);
    for (QListWidget* list : {m_planList, m_configList, m_headerList})
        list->clear();
}

void ChannelPlanEditorPage::OnBnClickedReceivePlans() {
    if (g_pEquipmentInfo->Identity().name.empty()) {
        Prompts().ShowMessage(LanguageText(TextId::NoResponseFromEquipment),
                              LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
        return;
    }
    // Unsaved plans are not dropped without asking: Yes keeps everything as it is.
    if (g_bPlanModified && m_planList->count() > 0 && UserKeepsUnsavedPlans()) {
        ShowProgressIdle();
        return;
    }
    // The ways out stand above this line. From here on the old plans are gone from both the lists
    // and the store, whatever the dialog brings.
    SetSaveButtonsEnabled(false);
    ClearPage();
    AppendMessage(UiText(TextId::ReceivingPlans) + "\n");
    ReceivePlans dialog(this);
    // The exit asks before it stops a receive, as it does for a send.
    g_bPlanTransferBusy = true;
    ExecModalToItsWindow(dialog);
    g_bPlanTransferBusy = false;
    ShowProgressIdle();
    LoadReceivedPlans(dialog.ReceivedPaths());
}

void ChannelPlanEditorPage::OnBnClickedVideo() {
    m_video->setChecked(true);
    m_centre->setChecked(false);
    // Switches the field to the stored video frequency, converted from kHz, while
    // OnBnClickedCentre can show the stored centre as it is. Setting the text from code notes no
    // rows, so changing the view is not taken for an edit.
    if (const int row = SelectedChannel(); row >= 0) {
        const PlanChannel& channel =
            m_store->Record(SelectedPlan()).m_channels[static_cast<size_t>(row)];
        m_frequency->setText(Q(MhzText(ChannelVideoKhz(channel))));
    }
}

void ChannelPlanEditorPage::OnBnClickedCentre() {
    m_centre->setChecked(true);
    m_video->setChecked(false);
    if (const int row = SelectedChannel(); row >= 0)
        m_frequency->setText(
            Q(m_store->Record(SelectedPlan()).m_channels[static_cast<size_t>(row)].centre));
}

// Works on the rows remembered when the edits changed; rows that no longer exist are left alone.
void ChannelPlanEditorPage::ApplyChannelEdit() {
    // The order matters: TypedChannelNameFits indexes the store with the noted rows and relies on
    // the first test.
    if (!EditedChannelExists() || !TypedChannelNameFits())
        return;
    const int plan = m_nEditPlanIndex;
    m_store->MarkModified(plan);
    QString name = m_channelName->text();
    if (name.size() > 8) {
        name.truncate(8);
        m_channelName->setText(name);
    }
    PlanRecord& record = m_store->Record(plan);
    // Works out the new video and centre frequencies from the band, both typed numbers and whether
    // the typed frequency is a centre. No result means that the channel keeps what it has.
    const std::optional<ChannelEdit> edit =
        EditChannelFrequency(record.m_strBand, m_frequency->text().toStdString(),
                             m_spacing->text().toStdString(), m_centre->isChecked());
    if (!edit)
        return;
    // A channel tuned past its neighbour changes its place, as the plan stays in frequency order.
    // The result is its new row, or negative if the new frequency is not taken.
    const int row = ResortEditedRow(record, m_nEditChannelIndex, edit->videoKhz);
    if (row < 0) {
        // The frequency stays; a new name still sticks.
        RenameEditedChannel(
            SplitChannelLabel(record.m_channels[static_cast<size_t>(m_nEditChannelIndex)].label)
                .frequency);
        return;
    }
    // The noted row follows the channel. Return may apply the same text again, and the old number
    // could by then name the neighbour.
    m_nEditChannelIndex = row;
    PlanChannel& channel = record.m_channels[static_cast<size_t>(row)];
    // The three stored forms are rewritten together, so that the list, the frequency field and the
    // stored numbers agree. The label gets the video frequency even when a centre was typed.
    channel.video = std::to_string(edit->videoKhz);
    channel.centre = edit->centre;
    channel.label = ChannelLabel(name.toStdString(), edit->videoKhz);
    if (!edit->editText.empty())
        m_frequency->setText(Q(edit->editText));
    // More than one row may have shifted, so the list is reset as a whole. That clears the
    // selection, which is why the row is selected again.
    m_channelRows->ShowPlan(plan);
    m_channelList->setCurrentRow(row);
    m_channelList->setFocus();
}

// A name the plan cannot store is refused and the edit shows the stored one again.
bool ChannelPlanEditorPage::TypedChannelNameFits() {
    if (PlanNameFits(m_channelName->text().toStdString()))
        return true;
    // Uses the noted rows without a check of its own; both callers have asked EditedChannelExists
    // first.
    const PlanChannel& channel =
        m_store->Record(m_nEditPlanIndex).m_channels[static_cast<size_t>(m_nEditChannelIndex)];
    m_channelName->setText(Q(SplitChannelLabel(channel.label).name));
    return false;
}

// With Center ticked the edit shows the centre, and the label keeps the video frequency it had.
void ChannelPlanEditorPage::OnEnKillfocusChannelName() {
    if (!EditedChannelExists() || m_channelName->text().size() > 8 || !TypedChannelNameFits())
        return;
    m_store->MarkModified(m_nEditPlanIndex);
    const PlanChannel& channel =
        m_store->Record(m_nEditPlanIndex).m_channels[static_cast<size_t>(m_nEditChannelIndex)];
    // For a channel with video 497.25 and centre 500.00, taking the field's text with Centre
    // ticked would label it name(500.00), and ShowChannelConfig would later offer 500.00 as the
    // video frequency.
    RenameEditedChannel(m_centre->isChecked() ? SplitChannelLabel(channel.label).frequency
                                              : m_frequency->text().toStdString());
}

// Builds the label as name(frequency), for instance ABC(497.25). A name does not affect the order,
// so one row is repainted and the list keeps its selection and scroll position, which a reset
// would lose.
void ChannelPlanEditorPage::RenameEditedChannel(const std::string& frequencyText) {
    const std::string label = m_channelName->text().toStdString() + "(" + frequencyText + ")";
    m_store->Record(m_nEditPlanIndex).m_channels[static_cast<size_t>(m_nEditChannelIndex)].label =
        label;
    m_channelRows->LabelChanged(m_nEditChannelIndex);
}

void ChannelPlanEditorPage::OnEnKillfocusPlanName() {
    if (m_nEditPlanIndex < 0 || m_nEditPlanIndex >= m_store->PlanCount() ||
        m_planName->text().size() > 12)
        return;
    // A name that cannot be stored is replaced in the field by the one the row still shows, and
    // the plan is not marked as modified.
    if (!PlanNameFits(m_planName->text().toStdString())) {
        if (QListWidgetItem* item = m_planList->item(m_nEditPlanIndex))
            m_planName->setText(Q(SplitPlanRow(item->text().toStdString()).name));
        return;
    }
    m_store->MarkModified(m_nEditPlanIndex);
    // The new name goes into the row's text, with the band from the record in front. ShowPlan and
    // the send functions read it from there, so this text is more than a display.
    if (QListWidgetItem* item = m_planList->item(m_nEditPlanIndex))
        item->setText(Q(PlanRowLabel(m_store->Record(m_nEditPlanIndex).m_strBand,
                                     m_planName->text().toStdString())));
}

// A spacing equal to the channel's own moves nothing; a new one keeps the centre and moves the
// video.
void ChannelPlanEditorPage::OnEnKillfocusSpacing() {
    // Spacing has no editingFinished connection; eventFilter calls this when the field loses the
    // focus.
    if (!EditedChannelExists())
        return;
    const std::optional<SpacingEdit> edit = EditChannelSpacing(
        m_store->Record(m_nEditPlanIndex).m_channels[static_cast<size_t>(m_nEditChannelIndex)],
        m_spacing->text().toStdString(), m_centre->isChecked());
    if (!edit)
        return;
    if (edit->spacingText)
        m_spacing->setText(Q(*edit->spacingText));
    // ApplyChannelEdit takes its input from the fields and not from the edit worked out here, so
    // the new frequency has to be in place before the call.
    m_frequency->setText(Q(edit->frequencyText));
    ApplyChannelEdit();
}

// Up and Down move one row within the list and show the plan or channel reached; the ends and
// other keys do nothing here.
bool ChannelPlanEditorPage::MoveByArrow(QAbstractItemView* list, int key) {
    // The result tells eventFilter whether the key is used up. At either end of the list it is
    // true although nothing moves, which keeps the list from handling the key itself.
    const int step = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : 0;
    if (step == 0)
        return false;
    // Without a current row the index gives -1: Down then reaches row 0, while Up gives -2 and is
    // stopped below.
    const int row = list->currentIndex().row() + step;
    if (row < 0 || row >= list->model()->rowCount())
        return true;
    if (list == m_planList)
        SelectPlanRow(row);
    else
        m_channelList->setCurrentRow(row);
    // Selecting a row from code emits no click signal, so what the click handlers do, forgetting
    // the noted rows and showing the new selection, is done here.
    ForgetEditedRows();
    if (list == m_planList)
        ShowPlan();
    else
        ShowChannelConfig();
    m_configList->setCurrentRow(0);
    list->setFocus();
    return true;
}

// Only a handled arrow key is kept from its list. The other cases do their work and pass the event
// on, so the fields still see their own key releases and the loss of focus.
bool ChannelPlanEditorPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == m_planList || watched == m_channelList) &&
        MoveByArrow(static_cast<QAbstractItemView*>(watched),
                    static_cast<QKeyEvent*>(event)->key()))
        return true;
    // Checked on release, because by then the character typed is in the field and can be taken out
    // again.
    if (event->type() == QEvent::KeyRelease && (watched == m_frequency || watched == m_spacing))
        RefuseNonDecimalCharacters(static_cast<QLineEdit*>(watched));
    if (event->type() == QEvent::FocusOut && watched == m_spacing)
        OnEnKillfocusSpacing();
    return QWidget::eventFilter(watched, event);
}

// ---- Sending plans and plan sets ----

std::string ChannelPlanEditorPage::RowName(int row) const {
    // The row must exist in the list; the send functions pass the selected row or one below the
    // list's count.
    return SplitPlanRow(m_planList->item(row)->text().toStdString()).name;
}

std::vector<std::string> ChannelPlanEditorPage::RowLabels() const {
    std::vector<std::string> labels;
    for (int row = 0; row < m_planList->count(); ++row)
        labels.push_back(m_planList->item(row)->text().toStdString());
    return labels;
}

void ChannelPlanEditorPage::ReportPlanWithoutChannels(const std::string& name, BoxKind kind) {
    WriteLog("Plan " + name + " has no channels! couldn't send anything\n");
    AppendMessage(UiText(TextId::PlanWord) + Q(name) + UiText(TextId::HasNoChannelsNothingSent) +
                  "\n");
    Prompts().ShowMessage(
        LanguageText(TextId::PlanWord) + " " + name + " " +
            LanguageText(TextId::HasNoChannelsNothingSent),
        LanguageText(kind == BoxKind::Error ? TextId::Error : TextId::Information), kind,
        BoxButtons::Ok);
}

// The page and the window's own ways to the port and out: Detect, the port list and Exit.
void ChannelPlanEditorPage::SetEditorEnabled(bool enable) {
    // Qt keeps a child's own disabled state while its parent is disabled, so a save button greyed
    // for lack of plans is still grey after the page is enabled again.
    setEnabled(enable);
    UtilityWindowOf(*this).SetPortControlsEnabled(enable);
}

void ChannelPlanEditorPage::DisableEditor() {
    SetEditorEnabled(false);
    UtilityWindowOf(*this).DisableMenuBar();
}

void ChannelPlanEditorPage::EnableEditor() {
    SetEditorEnabled(true);
    UtilityWindowOf(*this).EnableMenuBar();
}

// Undoes the marks and the greying together. It is also called where no send was started, so it
// must work on a page that is already enabled.
void ChannelPlanEditorPage::EndSending() {
    m_bSending = false;
    g_bPlanTransferBusy = false;
    EnableEditor();
}

void ChannelPlanEditorPage::OnBnClickedSendOnePlan() {
    // Stands before the other checks because the refusal below ends in EndSending, which would
    // clear the marks and open the page in the middle of a running send.
    if (m_sendThread.IsRunning())
        return;
    if (g_pEquipmentInfo->Identity().name.empty()) {
        Report(TextId::NoResponseFromEquipment, "Check the connectivity of the Equipment",
               BoxKind::Error);
        EndSending();
        return;
    }
    const int row = SelectedPlan();
    if (row < 0) {
        Report(TextId::SelectPlanToSend, "Please select the Channel Plan file",
               BoxKind::Information);
        return;
    }
    AppendMessage(UiText(TextId::SendingSelectedPlan) + "\n");
    WriteLog("<-----------Sending the selected Plan from the PC---------->");
    g_bPlanTransferBusy = true;
    m_bSending = true;
    // The radios decide the folder here, whatever the record holds.
    const std::string tag = m_modifiable->isChecked()  ? "MOD"
                            : m_protected->isChecked() ? "PROT"
                                                       : std::string();
    const PlanToSend plan{row, RowName(row), m_store->Record(row).m_strBand, tag};
    // The page is not greyed yet, so the two marks are all there is to take back.
    if (m_store->Record(row).ChannelCount() == 0) {
        ReportPlanWithoutChannels(plan.name, BoxKind::Error);
        m_bSending = false;
        g_bPlanTransferBusy = false;
        return;
    }
    DisableEditor();
    StartSending({plan}, false);
}

void ChannelPlanEditorPage::OnBnClickedSendAllPlans() {
    // As for a single plan, a running send must be left alone before EndSending can be reached.
    if (m_sendThread.IsRunning())
        return;
    if (g_pEquipmentInfo->Identity().name.empty()) {
        AppendMessage(UiText(TextId::NoResponseFromEquipment) + "\n");
        WriteLog("<-----------Check the connectivity of the Equipment---------->");
        Prompts().ShowMessage(LanguageText(TextId::NoResponseFromEquipment),
                              LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
        ShowProgressIdle();
        EndSending();
        return;
    }
    AppendMessage(UiText(TextId::SendingAllPlans) + "\n");
    WriteLog("<-----------Sending all selected plan files---------->");
    std::vector<PlanToSend> plans;
    // Gathers and checks the whole list before anything goes out. If plans 0 and 1 have channels
    // and plan 2 has none, nothing is sent, the page opens again and plan 2 stays selected for the
    // user to see.
    for (int row = 0; row < m_planList->count() && row < kMaxPlans; ++row) {
        m_bSending = true;
        DisableEditor();
        const PlanRecord& record = m_store->Record(row);
        // The protection comes from each record here, since the radio buttons speak for one plan
        // at a time.
        plans.push_back({row, RowName(row), record.m_strBand, record.m_strProtection});
        m_planList->setCurrentRow(row);
        if (record.ChannelCount() == 0) {
            ReportPlanWithoutChannels(plans.back().name, BoxKind::Information);
            EndSending();
            return;
        }
    }
    // The loop did not run, so the page was never greyed and only the marks are reset.
    if (plans.empty()) {
        AppendMessage(UiText(TextId::SelectPlanToSend) + "\n");
        WriteLog("<-----------Please select a Channel Plan---------->");
        Prompts().ShowMessage(LanguageText(TextId::SelectPlanToSend),
                              LanguageText(TextId::Information), BoxKind::Information,
                              BoxButtons::Ok);
        m_bSending = false;
        g_bPlanTransferBusy = false;
        return;
    }
    g_bPlanTransferBusy = true;
    m_planList->setFocus();
    // The loop left the selection on the last plan; it goes back to the first and then follows the
    // job.
    SelectPlanRow(0);
    StartSending(std::move(plans), true);
}

// The plans go on the job's thread; the page stays greyed until the job reports.
void ChannelPlanEditorPage::StartSending(std::vector<PlanToSend> plans, bool all) {
    std::function<void(size_t)> showRow;
    // Called by the job, so the selection is posted to the GUI thread. The index within the job
    // equals the list row, because a send of all plans gathers them from row 0 without gaps. A
    // single plan leaves this empty.
    if (all)
        showRow = [this](size_t index) {
            PostToGui(this, [this, index] { SelectPlanRow(static_cast<int>(index)); });
        };
    auto job = std::make_unique<PlanSendJob>(*m_store, std::move(plans), std::move(showRow));
    // A job that did not run to its end counts as failed, whatever it had noted in sent.
    const bool started =
        m_sendThread.Start(std::move(job), [this, all](PlanSendJob& finished, JobOutcome outcome) {
            OnSendFinished(all, outcome == JobOutcome::Completed && finished.sent);
        });
    // Without a started job no report will come, and the page is already greyed; reporting the
    // failure here is what opens it again.
    if (!started)
        OnSendFinished(all, false);
}

void ChannelPlanEditorPage::OnSendFinished(bool all, bool sent) {
    ShowProgressIdle();
    if (sent) {
        AppendMessage(UiText(TextId::PlansSent) + "\n");
        WriteLog(all ? "<-----------Channel Plan sent successfully---------->"
                     : "Channel Plan sent successfully");
        if (all) {
            // During the send only the row selection moved along, so the fields are now filled for
            // the plan it ended on.
            ShowPlan();
            m_planList->setFocus();
        }
        Prompts().ShowMessage(LanguageText(TextId::PlansSent), LanguageText(TextId::Information),
                              BoxKind::Information, BoxButtons::Ok);
    } else {
        if (all) {
            AppendMessage(UiText(TextId::SendingPlansFailed) + "\n");
            WriteLog("<-----------Channel Plan sent failed---------->");
        } else {
            WriteLog("Channel Plan sending failed");
            AppendMessage(UiText(TextId::SendingPlansFailed) + "\n");
        }
        Prompts().ShowMessage(LanguageText(TextId::SendingPlansFailed), LanguageText(TextId::Error),
                              BoxKind::Error, BoxButtons::Ok);
    }
    // Reached after success and failure alike, and only once the box is closed: until then the
    // page stays greyed and the transfer counts as busy.
    EndSending();
}
