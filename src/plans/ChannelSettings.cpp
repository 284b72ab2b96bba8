// Adding, replacing, listing and deleting the settings of one channel.
#include "plans/ChannelPlanEditor.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/ExactDecimal.h"
#include "core/UserPrompts.h"
#include "plans/PlanMessages.h"
#include "plans/PlanStore.h"
#include "plans/PlanVocabulary.h"

#include <array>
#include <stdexcept>

namespace {

// Turns a button press or edit text into a stored channel setting, and deletes or lists those
// settings. An addition checks the selection, normalises the input and compares it with the stored
// string; only when it differs does it mark the plan modified, store the value and report it to
// the log and the message area. The settings are kept as the very strings the list shows, units
// included, so comparing and deleting work on whole row texts. The returned SettingOutcome tells
// the page whether to append, replace, remove or rebuild rows and what to write back into the
// edit.
constexpr int64_t kMaxOffsetHz = 166665;
// One above the limit, so 166665 is kept as typed, and 166666 and anything larger give this text.
constexpr std::string_view kClampedOffsetHz = "166666";
// Exclusive: 74999 is accepted, 75000 is replaced by the default.
constexpr int64_t kSymbolRateLimit = 75000;
constexpr std::string_view kDefaultSymbolRate = "27500";
constexpr std::string_view kDefaultBandwidth = "8.00";

// What a choice setting writes when it is added.
struct ChoiceTexts {
    ChannelSetting setting;
    // Logged when the setting was empty before; replacedLine is logged when it already held
    // another word. The two differ only for the constellation.
    std::string_view firstLine;
    std::string_view replacedLine;
    TextId message;
};

// Holds only the settings chosen from a list of words. Type, offset, bandwidth and symbol rate
// have their own functions and no row here.
constexpr std::array kChoiceTexts = {
    ChoiceTexts{ChannelSetting::System, "Added Channel configuration Syst. : ",
                "Added Channel configuration Syst. : ", TextId::ChannelSystemSet},
    ChoiceTexts{ChannelSetting::Lnb, "Added Channel configuration LNB : ",
                "Added Channel configuration LNB : ", TextId::ChannelLnbSet},
    ChoiceTexts{ChannelSetting::SpectralInversion, "Added Channel configuration SP.INV. : ",
                "Added Channel configuration SP.INV. : ", TextId::ChannelSpectralInversionSet},
    ChoiceTexts{ChannelSetting::CodeRate, "Added Channel configuration code rate : ",
                "Added Channel configuration code rate : ", TextId::ChannelCodeRateSet},
    ChoiceTexts{ChannelSetting::Constellation, "Added Channel configuration constelllation : ",
                "Added Channel configuration CONSTEL : ", TextId::ChannelConstellationSet},
    ChoiceTexts{ChannelSetting::Carriers, "Added Channel configuration carriers : ",
                "Added Channel configuration carriers : ", TextId::ChannelCarriersSet},
    ChoiceTexts{ChannelSetting::Guard, "Added Channel configuration guard : ",
                "Added Channel configuration guard : ", TextId::ChannelGuardSet},
};

// The order in which a deleted row is matched against the settings.
constexpr std::array kDeleteOrder = {
    ChannelSetting::Bandwidth,  ChannelSetting::Carriers,
    ChannelSetting::CodeRate,   ChannelSetting::Constellation,
    ChannelSetting::Guard,      ChannelSetting::Lnb,
    ChannelSetting::Offset,     ChannelSetting::SpectralInversion,
    ChannelSetting::SymbolRate, ChannelSetting::System,
    ChannelSetting::Type,
};

// The list reads from the top in this order.
constexpr std::array kListOrder = {
    ChannelSetting::Type,       ChannelSetting::System,
    ChannelSetting::SymbolRate, ChannelSetting::SpectralInversion,
    ChannelSetting::Offset,     ChannelSetting::Lnb,
    ChannelSetting::Guard,      ChannelSetting::Constellation,
    ChannelSetting::CodeRate,   ChannelSetting::Carriers,
    ChannelSetting::Bandwidth,
};

// The reference stays valid because it points into the constant table. A setting without a row is
// a caller's mistake and throws.
const ChoiceTexts& TextsOf(ChannelSetting setting) {
    for (const ChoiceTexts& texts : kChoiceTexts) {
        if (texts.setting == setting) {
            return texts;
        }
    }
    throw std::invalid_argument("not a choice setting");
}

// The log line goes out as it is, while the message must bring its own line break when one is
// wanted.
void Report(const std::string& logLine, const std::string& message) {
    WriteLog(logLine);
    AppendPlanEditorMessage(message);
}

// Shared by the additions when no valid channel is selected. It shows the box first, then logs,
// and leaves the store untouched.
SettingOutcome RefuseChannelSetting() {
    const std::string text = LanguageText(TextId::SelectChannelFirst);
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    Report("Please add or select a Channel to add the configuration", text + "\n");
    return {SettingChange::Refused, {}, {}, {}};
}

// The leading decimal digits (no sign); nothing when there are none. Too many digits for a
// number count as the largest one.
std::optional<int64_t> LeadingDigits(std::string_view text) {
    // Neither blanks nor a sign are skipped, so " 5" and "-5" give nothing, while "12.5" gives 12.
    size_t length = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        ++length;
    }
    if (length == 0) {
        return std::nullopt;
    }
    // Only the digits are handed over, so a decimal point or anything else after them cannot
    // affect the number.
    const std::optional<ExactDecimal> number = ExactDecimal::ReadLeading(text.substr(0, length));
    return number ? number->Truncated() : 0;
}

std::string DecimalText(int64_t value) {
    return std::to_string(value);
}

} // namespace

bool ChannelPlanEditor::SetChannelType(std::string_view word, int plan, int channel) {
    // The indexes are not checked against the selection here; callers do that with ChannelSelected
    // first.
    PlanChannel& values = m_store.Record(plan).m_channels.at(static_cast<size_t>(channel));
    // The loop clears Type along with the rest, so the new word has to be written after it. `word`
    // must not be a view of one of this channel's own settings, as it would be emptied before it
    // is read.
    for (std::string& setting : values.settings) {
        setting.clear();
    }
    values.Setting(ChannelSetting::Type) = std::string(word);
    return true;
}

SettingOutcome ChannelPlanEditor::AddChannelType(PlanSelection selection, std::string_view word) {
    // Tested before the selection, so pressing the button with no word chosen shows no error box.
    if (word.empty()) {
        return {};
    }
    if (!ChannelSelected(selection)) {
        return RefuseChannelSetting();
    }
    // Leaving early matters here: setting the same type again would otherwise wipe the channel's
    // other settings.
    if (Channel(selection).Setting(ChannelSetting::Type) == word) {
        return {};
    }
    // SetChannelType does not mark the plan itself, so that follows here.
    SetChannelType(word, selection.plan, selection.channel);
    m_store.MarkModified(selection.plan);
    const std::string text(word);
    Report("Added Channel configuration type : " + text,
           LanguageText(TextId::ChannelTypeSet) + text + "\n");
    return {SettingChange::Rebuilt, text, {}, {}};
}

SettingOutcome ChannelPlanEditor::AddChannelChoice(PlanSelection selection, ChannelSetting setting,
                                                   std::string_view word) {
    // Type cannot be handled like the other words, because changing it empties the remaining
    // settings.
    if (setting == ChannelSetting::Type) {
        return AddChannelType(selection, word);
    }
    // Looked up before any other check, so a setting that is not in the table throws even for an
    // empty word.
    const ChoiceTexts& texts = TextsOf(setting);
    if (word.empty()) {
        return {};
    }
    if (!ChannelSelected(selection)) {
        return RefuseChannelSetting();
    }
    std::string& stored = Channel(selection).Setting(setting);
    if (stored == word) {
        return {};
    }
    // Built before `stored` is overwritten, because it copies the old text into replacedRow and
    // tells Appended from Replaced by whether that text was empty. Going from "3/4" to "5/6" gives
    // Replaced, with row "5/6" and replacedRow "3/4".
    SettingOutcome outcome{stored.empty() ? SettingChange::Appended : SettingChange::Replaced,
                           std::string(word),
                           stored,
                           {}};
    m_store.MarkModified(selection.plan);
    stored = std::string(word);
    Report(std::string(outcome.change == SettingChange::Appended ? texts.firstLine
                                                                 : texts.replacedLine) +
               stored,
           LanguageText(texts.message) + stored + "\n");
    return outcome;
}

SettingOutcome ChannelPlanEditor::AddChannelOffset(PlanSelection selection,
                                                   std::string_view editText) {
    if (!ChannelSelected(selection)) {
        return RefuseChannelSetting();
    }
    // Text without leading digits counts as 0 and is stored as "0 FR OFFSET".
    const int64_t digits = LeadingDigits(editText).value_or(0);
    // Going through the number also drops leading zeros: "00120" becomes "120", and "200000"
    // becomes "166666".
    const std::string value =
        digits > kMaxOffsetHz ? std::string(kClampedOffsetHz) : DecimalText(digits);
    std::string& stored = Channel(selection).Setting(ChannelSetting::Offset);
    // A value already stored changes nothing, but the edit shows it as it stands.
    if (stored == value + " FR OFFSET") {
        return {SettingChange::Unchanged, {}, {}, value};
    }
    m_store.MarkModified(selection.plan);
    stored = value + " FR OFFSET";
    Report("Added Channel configuration offset : " + value,
           LanguageText(TextId::ChannelOffsetSet) + value + "\n");
    // The row is left empty, as the page fills the whole list again; the edit gets the normalised
    // number without its unit.
    return {SettingChange::Rebuilt, {}, {}, value};
}

std::optional<ChannelPlanEditor::BandwidthValue>
ChannelPlanEditor::AcceptedBandwidth(std::string_view band, std::string_view editText) {
    if (band != PlanWord::Ter && band != PlanWord::Sat) {
        return std::nullopt;
    }
    const std::optional<ExactDecimal> number = ExactDecimal::ReadLeading(editText);
    // The test for a number comes first, since the comparisons need one. On "TER" 8 itself is out
    // of range but ends as "8.00" through the default; on "SAT" 80 is accepted and 81 becomes
    // "8.00".
    const bool accepted =
        number && number->CompareTo(0) > 0 &&
        (band == PlanWord::Ter ? number->CompareTo(8) < 0 : number->CompareTo(80) <= 0);
    if (accepted) {
        // No edit text here: an accepted entry stays in the edit as it was typed, and only the
        // stored value is brought to two decimals.
        return BandwidthValue{number->Fixed(2), std::nullopt};
    }
    return BandwidthValue{std::string(kDefaultBandwidth), std::string(kDefaultBandwidth)};
}

SettingOutcome ChannelPlanEditor::AddChannelBandwidth(PlanSelection selection,
                                                      std::string_view editText) {
    if (!ChannelSelected(selection)) {
        return RefuseChannelSetting();
    }
    // The range depends on the band of the plan, so the same text can be accepted in one plan and
    // replaced in another.
    const std::optional<BandwidthValue> value =
        AcceptedBandwidth(m_store.Record(selection.plan).m_strBand, editText);
    std::string& stored = Channel(selection).Setting(ChannelSetting::Bandwidth);
    if (value && stored == value->value + " MHz BW") {
        // The edit text is returned even though nothing changes: a refused entry must still give
        // way to "8.00" in the edit when that value is already stored.
        return {SettingChange::Unchanged, {}, {}, value->editText};
    }
    m_store.MarkModified(selection.plan);
    if (!value) {
        return {SettingChange::Rebuilt, {}, {}, {}};
    }
    stored = value->value + " MHz BW";
    Report("Added Channel configuration bandwidth : " + value->value + " MHz BW",
           LanguageText(TextId::ChannelBandwidthSet) + value->value + " MHz BW\n");
    return {SettingChange::Rebuilt, {}, {}, value->editText};
}

SettingOutcome ChannelPlanEditor::AddChannelSymbolRate(PlanSelection selection,
                                                       std::string_view editText) {
    if (!ChannelSelected(selection)) {
        return RefuseChannelSetting();
    }
    const std::optional<int64_t> digits = LeadingDigits(editText);
    // A point anywhere in the text refuses it, so "27500.5" gives the default rather than a
    // cut-off number. Text without digits counts as 0 and is accepted.
    const bool accepted =
        digits.value_or(0) < kSymbolRateLimit && editText.find('.') == std::string_view::npos;
    const std::string value =
        accepted ? DecimalText(digits.value_or(0)) : std::string(kDefaultSymbolRate);
    std::string& stored = Channel(selection).Setting(ChannelSetting::SymbolRate);
    if (stored == value + " SYMB.RATE") {
        // The edit is rewritten only when the default took the place of the typed text.
        return {SettingChange::Unchanged, {}, {}, accepted ? std::nullopt : std::optional(value)};
    }
    m_store.MarkModified(selection.plan);
    stored = value + " SYMB.RATE";
    const std::string message = LanguageText(TextId::ChannelSymbolRateSet);
    if (accepted) {
        Report("Added Channel configuration symb. rate : " + value + " SYMB.RATE",
               message + value + " SYMB.RATE");
        return {SettingChange::Rebuilt, {}, {}, {}};
    }
    WriteLog("Add config. symb. rate :" + value);
    Report("Added Channel configuration symb. rate : " + value, message + value);
    return {SettingChange::Rebuilt, {}, {}, value};
}

SettingOutcome ChannelPlanEditor::DeleteChannelSetting(PlanSelection selection,
                                                       const std::string& rowText) {
    // ChannelSelected guards the index used below, and an empty row text must stop here because it
    // would match the first empty setting.
    if (!ChannelSelected(selection) || rowText.empty()) {
        const std::string text = LanguageText(TextId::SelectChannelSettingToDelete);
        Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
        Report("Please select Channel Plan configuration to delete", text + "\n");
        return {SettingChange::Refused, {}, {}, {}};
    }
    m_store.MarkModified(selection.plan);
    PlanChannel& channel = Channel(selection);
    // The row carries no setting name, so its text is compared with each setting in turn. The
    // break limits a deletion to one setting, even when two hold the same text.
    for (const ChannelSetting setting : kDeleteOrder) {
        if (channel.Setting(setting) == rowText) {
            channel.Setting(setting).clear();
            break;
        }
    }
    Report("Deleted the Channel configuration:" + rowText,
           LanguageText(TextId::ChannelSettingDeleted) + rowText + "\n");
    // The row text goes back to the page so that it can take out that one row without rebuilding
    // the list.
    return {SettingChange::Removed, rowText, {}, {}};
}

std::vector<std::string> ChannelPlanEditor::ListChannelSettings(int plan, int channel) const {
    const PlanChannel& values = m_store.Record(plan).m_channels.at(static_cast<size_t>(channel));
    std::vector<std::string> rows;
    // Rows follow kListOrder, not the order in which settings were added, and the stored strings
    // are shown unchanged. That is what lets DeleteChannelSetting find a setting by its row text.
    for (const ChannelSetting setting : kListOrder) {
        if (!values.Setting(setting).empty()) {
            rows.push_back(values.Setting(setting));
        }
    }
    return rows;
}
