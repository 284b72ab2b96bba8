/*
 * Decides whether values of a channel plan suit the connected equipment, and shows a refusal when
 * they do not. Broadcast standards are looked up in one table and tested against a bit of the
 * capability word. Colour systems, code rates, constellations and carrier counts go through a
 * second table and are tested against the family and model numbers. Terrestrial video frequencies
 * have a limit on certain models. Refusals end in Refuse, which returns false so that a check can
 * return its result directly. The identity is read from g_pEquipmentInfo on each test, so that
 * pointer must be set before a check runs.
 */
#include "plans/Compatibility.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Numbers.h"
#include "core/UserPrompts.h"
#include "link/EquipmentCommands.h"
#include "plans/PlanMessages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace {

using namespace std::string_view_literals;

// The top bit of the 32-bit capability word. It is both the highest number
// CheckInstrumentCapability accepts and the one bit that needs a further answer from the
// instrument.
constexpr int kExtensionBit = 31;
// Bit 2 of the extension value: 6 (binary 110) has it, 3 (binary 011) does not.
constexpr uint32_t kIsdbTExtensionMask = 0x4;
constexpr uint32_t kFrequencyLimitMhz = 866;

// How a refusal is shown: the message-window text, the box text and the log line.
struct Refusal {
    std::string message;
    std::string box;
    std::string logLine;
};

// The newline is added here for the message window alone, so callers pass all three texts without
// one. The result is false in every case, which lets a check end with "return Refuse(...)".
bool Refuse(const Refusal& refusal) {
    AppendPlanEditorMessage(refusal.message + "\n");
    Prompts().ShowMessage(refusal.box, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    WriteLog(refusal.logLine);
    return false;
}

// For refusals whose window and box share one translated text. The log line stays separate, so the
// log does not depend on the chosen language.
bool RefuseWithText(TextId text, const std::string& logLine) {
    const std::string shown = LanguageText(text);
    return Refuse({shown, shown, logLine});
}

// Ties a plan's type word to its capability bit and its texts. The type is compared exactly, so it
// must be spelled as the plan stores it, "DVB-T/H" and not "DVB-T".
struct StandardRule {
    std::string_view type;
    int bit;
    std::optional<TextId> text; // none: the English log line is shown everywhere
    std::string_view refusedLine;
    std::string_view acceptedLine; // empty: no line
};

constexpr std::array kStandardRules = {
    StandardRule{"DVB-S", 16, TextId::DvbSNotCompatible,
                 "DVB-S is not compatible with this equipment model",
                 "DVB-S compatibility with equipment success"},
    StandardRule{"DVB-C", 17, TextId::DvbCNotCompatible,
                 "DVB-C is not compatible with this equipment model",
                 "DVB-C compatibility with equipment success"},
    StandardRule{"DVB-T/H", 18, TextId::DvbTNotCompatible,
                 "DVB-T/H is not compatible with this equipment model",
                 "DVB-T/H is  compatibl with this equipment model"},
    StandardRule{"8-VSB", 25, TextId::Vsb8NotCompatible,
                 "8VSB is not compatible with this equipment model", ""},
    StandardRule{"ITU J.83B", 26, TextId::ItuJ83BNotCompatible,
                 "ITU-J.83-B is not compatible with this equipment model",
                 "ITU-J compatibility with equipment success"},
    StandardRule{"DSS", 27, TextId::DssNotCompatible,
                 "DSS is not compatible with this equipment model",
                 "DSS compatibility with equipment success"},
    StandardRule{"DVB-S2", 29, TextId::DvbS2NotCompatible,
                 "DVB-S2 is not compatible with this equipment model",
                 "DVB-S2 compatibility with equipment success"},
    StandardRule{"DVB-T2", 30, std::nullopt, "DVB-T2 is not compatible with this equipment model",
                 "DVB-T2 compatibility with equipment success"},
    StandardRule{"ISDB-T", kExtensionBit, std::nullopt,
                 "ISDB-T is not compatible with this equipment model",
                 "ISDB-T compatibility with equipment success"},
};

// `value` is the word found in the plan and `asked` the word the model test knows. They differ for
// colour systems: "PAL BG" is looked up by its full text, but IsOptionAllowedForModel is asked
// about "PAL". For the other rows both are the same word.
struct OptionRule {
    std::string_view value;
    std::string_view asked;
    TextId text;
    std::string_view refusedLine;
};

constexpr std::array kOptionRules = {
    OptionRule{"PAL BG", "PAL", TextId::PalBgNotCompatible,
               "PAL BG is not compatible with this equipment model"},
    OptionRule{"PAL DK", "PAL", TextId::PalDkNotCompatible,
               "PAL DK is not compatible with this equipment model"},
    OptionRule{"PAL I", "PAL", TextId::PalINotCompatible,
               "PAL I is not compatible with this equipment model"},
    OptionRule{"PAL M", "PAL", TextId::PalMNotCompatible,
               "PAL M is not compatible with this equipment model"},
    OptionRule{"PAL N", "PAL", TextId::PalNNotCompatible,
               "PAL N is not compatible with this equipment model"},
    OptionRule{"SECAM BG", "SECAM", TextId::SecamBgNotCompatible,
               "SECAM BG is not compatible with this equipment model"},
    OptionRule{"SECAM DK", "SECAM", TextId::SecamDkNotCompatible,
               "SECAM DK is not compatible with this equipment model"},
    OptionRule{"SECAM L", "SECAM", TextId::SecamLNotCompatible,
               "SECAM L is not compatible with this equipment model"},
    OptionRule{"1/4 CODE RATE", "1/4 CODE RATE", TextId::CodeRate1of4NotCompatible,
               "Configuration 1/4 Code rate not compatible with this Equipment"},
    OptionRule{"1/3 CODE RATE", "1/3 CODE RATE", TextId::CodeRate1of3NotCompatible,
               "Configuration 1/3 Code rate not compatible with this Equipment"},
    OptionRule{"2/5 CODE RATE", "2/5 CODE RATE", TextId::CodeRate2of5NotCompatible,
               "Configuration 2/5 Code rate not compatible with this Equipment"},
    OptionRule{"3/5 CODE RATE", "3/5 CODE RATE", TextId::CodeRate3of5NotCompatible,
               "Configuration 3/5 Code rate not compatible with this Equipment"},
    OptionRule{"8/9 CODE RATE", "8/9 CODE RATE", TextId::CodeRate8of9NotCompatible,
               "Configuration 8/9 Code rate not compatible with this Equipment"},
    OptionRule{"9/10 CODE RATE", "9/10 CODE RATE", TextId::CodeRate9of10NotCompatible,
               "Configuration 9/10 Code rate not compatible with this Equipment"},
    OptionRule{"8PSK CONSTEL", "8PSK CONSTEL", TextId::Psk8NotCompatible,
               "8PSK CONSTEL is not compatible with this equipment model"},
    OptionRule{"4K CARRIERS", "4K CARRIERS", TextId::Carriers4KNotCompatible,
               "4K CARRIERS is not compatible with this equipment model"},
};

// The words the first VARDEX model cannot take; its second model refuses PAL and SECAM as well.
constexpr std::array kRareOptions = {"4K CARRIERS"sv,    "1/4 CODE RATE"sv, "1/3 CODE RATE"sv,
                                     "2/5 CODE RATE"sv,  "3/5 CODE RATE"sv, "8/9 CODE RATE"sv,
                                     "9/10 CODE RATE"sv, "8PSK CONSTEL"sv};

// Matches the bare family words only. "PAL BG" gives false here, which is why the option table
// carries a separate word to ask about.
bool IsColourFamily(std::string_view option) {
    return option == "PAL" || option == "SECAM";
}

bool IsRareOption(std::string_view option) {
    return std::find(kRareOptions.begin(), kRareOptions.end(), option) != kRareOptions.end();
}

// Sends a query to the instrument, so it costs an exchange on the link. CheckInstrumentCapability
// calls it only once bit 31 is known to be set.
bool ExtensionAllowsIsdbT() {
    const std::string answer = CEquipmentCommands().QueryValue("*?IDEXT");
    // None of these answers carries an extension value. They are logged and count as "not
    // allowed", so a failed query refuses ISDB-T instead of letting it through.
    if (answer.empty() || answer == "NAK" || answer == "PROTXON" || answer == "PROTXFF") {
        WriteLog("*?IDEXT = " + answer);
        return false;
    }
    // The value starts after the first six characters. The length is tested first because substr
    // throws when the start lies beyond the end of the string.
    const std::string digits = answer.size() > 6 ? answer.substr(6) : std::string{};
    return (HexLeading(digits) & kIsdbTExtensionMask) != 0;
}

// Tests one option value of the rule table; values outside the table pass.
bool CheckOption(std::string_view value) {
    for (const OptionRule& rule : kOptionRules) {
        if (rule.value == value) {
            // The refusal is shown only when the model test fails, since || stops at the first
            // true. With family 20 and model 1, "PAL BG" asks about "PAL", gets false and is
            // refused with the PAL BG text.
            return IsOptionAllowedForModel(rule.asked) ||
                   RefuseWithText(rule.text, std::string(rule.refusedLine));
        }
    }
    // Reached by words such as "NTSC M" or "1/2 CODE RATE", which have no row and hence no model
    // restriction.
    return true;
}

} // namespace

bool CheckInstrumentCapability(int bit) {
    const uint32_t word = g_pEquipmentInfo->Identity().capabilities;
    WriteLog("channel plan eqipment id before equipment compatibiltity checking:" +
             std::to_string(static_cast<int32_t>(word)));
    // Must come before the shift: shifting a 32-bit word by a negative count or by 32 and more is
    // undefined in C++.
    if (bit < 0 || bit > kExtensionBit) {
        return false;
    }
    const bool set = ((word >> bit) & 1u) != 0;
    // Bits 0 to 30 are settled by the word alone, and so is a clear bit 31. Only a set bit 31 goes
    // on to the extension query.
    if (bit < kExtensionBit || !set) {
        return set;
    }
    return ExtensionAllowsIsdbT();
}

// Works by exclusion: each branch names a family and model with words it refuses, and any other
// equipment accepts every option. A new model is therefore unrestricted until it gets a branch
// here.
bool IsOptionAllowedForModel(std::string_view option) {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    if (identity.familyId == 10 && identity.modelId == 0) {
        return !IsRareOption(option);
    }
    if (identity.familyId == 10 && identity.modelId == 1) {
        return !IsRareOption(option) && !IsColourFamily(option);
    }
    if (identity.familyId == 20 && (identity.modelId == 1 || identity.modelId == 2)) {
        return !IsColourFamily(option);
    }
    return true;
}

bool IsTerrestrialFrequencyAllowed(uint32_t videoKhz) {
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    const bool limited =
        (identity.familyId == 10 && (identity.modelId == 0 || identity.modelId == 1)) ||
        (identity.familyId == 20 && (identity.modelId == 0 || identity.modelId == 4));
    // The division drops the fraction of a MHz before comparing: 865999 kHz becomes 865 and
    // passes, 866000 kHz becomes 866 and is refused on a limited model.
    return !limited || videoKhz / 1000 < kFrequencyLimitMhz;
}

bool CheckStandardCompatible(std::string_view type, bool sending) {
    if (!sending) {
        return true;
    }
    const auto rule = std::find_if(kStandardRules.begin(), kStandardRules.end(),
                                   [type](const StandardRule& r) { return r.type == type; });
    // A type without a row needs no capability bit, so it passes without the capability word being
    // read or logged.
    if (rule == kStandardRules.end()) {
        return true;
    }
    if (!CheckInstrumentCapability(rule->bit)) {
        const std::string refused(rule->refusedLine);
        if (rule->text) {
            return RefuseWithText(*rule->text, refused);
        }
        // DVB-T2 and ISDB-T have no translated text, so the English line serves as window text,
        // box text and log line alike.
        return Refuse({refused, refused, refused});
    }
    // 8-VSB has an empty accepted line, so its success leaves no line of its own in the log.
    if (!rule->acceptedLine.empty()) {
        WriteLog(std::string(rule->acceptedLine));
    }
    return true;
}

// This and the next three checks share one option table and differ only in the kind of value the
// caller holds. When `sending` is false, || and ! return true before the table or the equipment
// identity is touched.
bool CheckColourSystemCompatible(std::string_view system, bool sending) {
    return !sending || CheckOption(system);
}

bool CheckCodeRateCompatible(std::string_view codeRate, bool sending) {
    return !sending || CheckOption(codeRate);
}

bool CheckConstellationCompatible(std::string_view constellation, bool sending) {
    return !sending || CheckOption(constellation);
}

bool CheckCarriersCompatible(std::string_view carriers, bool sending) {
    return !sending || CheckOption(carriers);
}

bool CheckTerrestrialFrequency(std::string_view videoText, uint32_t videoKhz, bool sending) {
    if (!sending || IsTerrestrialFrequencyAllowed(videoKhz)) {
        return true;
    }
    // The frequency is appended straight to the translated text, so any blank between the two must
    // be part of that text. The plan's own spelling is shown, not a number rebuilt from videoKhz.
    const std::string shown = LanguageText(TextId::FrequencyNotAllowed) + std::string(videoText);
    return Refuse(
        {shown, shown, "Frequency not compatible with this equipment : " + std::string(videoText)});
}
