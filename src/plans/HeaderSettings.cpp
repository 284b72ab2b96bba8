// Adding, listing and deleting the four plan defaults of the header.
#include "plans/ChannelPlanEditor.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "plans/PlanMessages.h"
#include "plans/PlanStore.h"
#include "plans/PlanVocabulary.h"

#include <array>

namespace {

// The order in which ListHeaderSettings returns its rows. Settings that are empty are left out, so
// a row's position does not tell which setting it is.
constexpr std::array kHeaderListOrder = {HeaderSetting::Type, HeaderSetting::System,
                                         HeaderSetting::Bandwidth, HeaderSetting::Lnb};
// The order in which DeleteHeaderSetting looks for the row's text. It matters only if two settings
// hold the same text: the earlier one here is then cleared and the other stays.
constexpr std::array kHeaderDeleteOrder = {HeaderSetting::Bandwidth, HeaderSetting::Lnb,
                                           HeaderSetting::System, HeaderSetting::Type};

// The message is passed on as it stands, so callers end it with their own newline.
void Report(const std::string& logLine, const std::string& message) {
    WriteLog(logLine);
    AppendPlanEditorMessage(message);
}

// Shared by the Add methods for a plan index out of range, and by those that take a word for an
// empty word. The outcome carries no texts, so the caller has only the Refused change to act on.
SettingOutcome RefuseHeaderSetting() {
    const std::string text = LanguageText(TextId::SelectPlanForHeaderSetting);
    Report("Please add or select a Channel Plan to add the header configuration", text + "\n");
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    return {SettingChange::Refused, {}, {}, {}};
}

// The counterpart for deletions: it reports the same Refused change, but with an information box
// in place of an error box. The box is shown before the log and message lines are written.
SettingOutcome InformHeaderDelete(TextId id, const std::string& logLine) {
    const std::string text = LanguageText(id);
    Prompts().ShowMessage(text, LanguageText(TextId::Information), BoxKind::Information,
                          BoxButtons::Ok);
    Report(logLine, text + "\n");
    return {SettingChange::Refused, {}, {}, {}};
}

} // namespace

// A new type empties the other three defaults, so a system, bandwidth or LNB chosen under the old
// type does not carry over. The index is not tested here; AddHeaderType does that before calling.
void ChannelPlanEditor::SetHeaderType(std::string_view word, int plan) {
    PlanRecord& record = m_store.Record(plan);
    record.m_strHeaderType = std::string(word);
    record.m_strHeaderSystem.clear();
    record.m_strHeaderBandwidth.clear();
    record.m_strHeaderLnb.clear();
}

SettingOutcome ChannelPlanEditor::AddHeaderType(int plan, std::string_view word) {
    if (plan < 0 || plan >= m_store.PlanCount() || word.empty()) {
        return RefuseHeaderSetting();
    }
    // Choosing the stored type again must stop here, because SetHeaderType would otherwise wipe
    // the system, bandwidth and LNB although nothing had changed.
    if (m_store.Record(plan).m_strHeaderType == word) {
        return {};
    }
    m_store.MarkModified(plan);
    SetHeaderType(word, plan);
    const std::string text(word);
    Report("Added Plan header configuration Syst. : " + text,
           LanguageText(TextId::HeaderSettingAdded) + text + "\n");
    // Rebuilt and not Replaced, because up to three other rows may have disappeared along with the
    // old type.
    return {SettingChange::Rebuilt, text, {}, {}};
}

// Stores a header word in its field; the outcome is empty when the field held it already.
SettingOutcome ChannelPlanEditor::StoreHeaderWord(int plan, std::string& stored,
                                                  std::string_view word) {
    if (stored == word) {
        return {};
    }
    // Built before the field is overwritten, since it has to keep the old text. Going from "PAL
    // BG" to "PAL DK" gives Replaced with "PAL DK" and "PAL BG"; from an empty field it gives
    // Appended with an empty old text.
    SettingOutcome outcome{stored.empty() ? SettingChange::Appended : SettingChange::Replaced,
                           std::string(word),
                           stored,
                           {}};
    m_store.MarkModified(plan);
    stored = std::string(word);
    return outcome;
}

SettingOutcome ChannelPlanEditor::AddHeaderSystem(int plan, std::string_view word) {
    if (plan < 0 || plan >= m_store.PlanCount() || word.empty()) {
        return RefuseHeaderSetting();
    }
    // A reference into the plan's record, so after StoreHeaderWord it reads as the new word. The
    // messages below rely on that.
    std::string& stored = m_store.Record(plan).m_strHeaderSystem;
    const SettingOutcome outcome = StoreHeaderWord(plan, stored, word);
    // A first system and a changed one are announced with different texts. An unchanged one
    // matches neither branch and is not reported.
    if (outcome.change == SettingChange::Appended) {
        Report("Added Plan header configuration Syst. : " + stored,
               LanguageText(TextId::HeaderSettingAdded) + stored + "\n");
    } else if (outcome.change == SettingChange::Replaced) {
        Report("Added Channel Plan header configuration Syst. : " + stored,
               LanguageText(TextId::HeaderSystemSet) + stored + "\n");
    }
    return outcome;
}

SettingOutcome ChannelPlanEditor::AddHeaderLnb(int plan, std::string_view word) {
    if (plan < 0 || plan >= m_store.PlanCount() || word.empty()) {
        return RefuseHeaderSetting();
    }
    std::string& stored = m_store.Record(plan).m_strHeaderLnb;
    const SettingOutcome outcome = StoreHeaderWord(plan, stored, word);
    // Unlike the system, the LNB uses one message for both a first value and a replacement.
    if (outcome.change != SettingChange::Unchanged) {
        Report("Added Channel Plan header configuration LNB : " + stored,
               LanguageText(TextId::HeaderLnbSet) + stored + "\n");
    }
    return outcome;
}

// Takes the bare number from the edit field, while the record keeps it with its unit. An empty
// text is not refused here as it is for the other settings; it goes on to AcceptedBandwidth.
SettingOutcome ChannelPlanEditor::AddHeaderBandwidth(int plan, std::string_view editText) {
    if (plan < 0 || plan >= m_store.PlanCount()) {
        return RefuseHeaderSetting();
    }
    PlanRecord& record = m_store.Record(plan);
    // The unit is added before comparing: with "8 MHz BW" stored, typing "8" counts as no change.
    if (record.m_strHeaderBandwidth == std::string(editText) + " MHz BW") {
        return {};
    }
    m_store.MarkModified(plan);
    const std::optional<BandwidthValue> value = AcceptedBandwidth(record.m_strBand, editText);
    // When the value is not accepted, the stored bandwidth stays as it was and no message is
    // written here.
    if (!value) {
        return {SettingChange::Rebuilt, {}, {}, {}};
    }
    // Stores the value AcceptedBandwidth returned, which need not be the text that was typed.
    record.m_strHeaderBandwidth = value->value + " MHz BW";
    const std::string message = LanguageText(TextId::HeaderBandwidthSet);
    if (!value->editText) {
        Report("Added Channel Plan header configuration Bandwidth : " + value->value + "MHz BW",
               message + value->value + "MHz BW\n");
        return {SettingChange::Rebuilt, {}, {}, {}};
    }
    Report("Added Channel Plan header configuration Bandwidth : " + value->value,
           message + value->value + "\n");
    // The last member hands the accepted edit text back to the caller. It is filled only on this
    // path; the other outcomes leave it empty.
    return {SettingChange::Rebuilt, {}, {}, value->editText};
}

SettingOutcome ChannelPlanEditor::DeleteHeaderSetting(int plan, const std::string& rowText) {
    g_bPlanModified = true;
    if (plan < 0 || plan >= m_store.PlanCount()) {
        return InformHeaderDelete(TextId::SelectPlanToDeleteHeaderSetting,
                                  "Please add or select a Plan to delete the header configuration");
    }
    // An empty text has to be caught before the search below, because it would match the first
    // setting that is not set.
    if (rowText.empty()) {
        return InformHeaderDelete(TextId::SelectHeaderSettingToDelete,
                                  "Please select a header configuration for deletion");
    }
    PlanRecord& record = m_store.Record(plan);
    record.m_bModified = true;
    // The row is identified by its text alone, so rowText must be exactly what ListHeaderSettings
    // returned, unit included. The break limits a deletion to one setting.
    for (const HeaderSetting setting : kHeaderDeleteOrder) {
        if (record.Header(setting) == rowText) {
            record.Header(setting).clear();
            break;
        }
    }
    Report("Successfully deleted the Plan header configuration",
           LanguageText(TextId::HeaderSettingDeleted) + "\n");
    return {SettingChange::Removed, rowText, {}, {}};
}

// Returns copies, so the rows stay valid after the record changes. The index is not compared with
// PlanCount() here, so the caller must pass an existing plan.
std::vector<std::string> ChannelPlanEditor::ListHeaderSettings(int plan) const {
    const PlanRecord& record = m_store.Record(plan);
    std::vector<std::string> rows;
    for (const HeaderSetting setting : kHeaderListOrder) {
        if (!record.Header(setting).empty()) {
            rows.push_back(record.Header(setting));
        }
    }
    return rows;
}
