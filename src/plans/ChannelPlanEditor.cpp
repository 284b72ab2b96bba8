// Field states, the band rule and the plan-row texts of the editor.
#include "plans/ChannelPlanEditor.h"

#include "core/UserPrompts.h"
#include "plans/PlanRows.h"
#include "plans/PlanStore.h"
#include "plans/PlanVocabulary.h"

#include <algorithm>
#include <array>

namespace {

using namespace std::string_view_literals;

// Works out which channel and header controls are enabled, which texts are preset and which Syst.
// entry is selected for a given standard, band and colour system. These functions take words and
// return state structs without touching the store or a widget; an optional left unset means that
// control gets no new value. The band rule runs first, and the type it yields picks either a row
// of kStandardFields or the analogue state of the band. The functions at the end work on the
// store: ChannelSelected has to pass before Channel is called with the same selection.
constexpr std::string_view kDefaultOffset = "166666";
constexpr std::string_view kDefaultBandwidth = "8.00";
constexpr std::string_view kDefaultSymbolRate = "27500";

// The sv suffix matters: plain literals would make this an array of const char*, which Contains
// does not take.
constexpr std::array kNotOnSat = {"DVB-T2"sv, "ISDB-T"sv, "DVB-T/H"sv,
                                  "DVB-C"sv,  "8-VSB"sv,  "ITU J.83B"sv};
constexpr std::array kNotOnTer = {"DVB-S"sv, "DSS"sv};

// One row of the standards table: which controls are on and which edits get their default.
struct StandardFields {
    // Compared exactly, case included, with the word from the Type list.
    std::string_view standard;
    bool offset, bandwidth, lnb, symbolRate, spectralInversion, codeRate, constellation, carriers,
        guard;
    // Independent of the enable flags above: "DVB-T2" has its symbol rate off and still presets
    // the text "27500".
    bool presetOffset, presetBandwidth, presetSymbolRate;
};

// Columns follow the member order of StandardFields, so a member added or moved there shifts every
// row here. The "DSS" row, for example, enables LNB, symbol rate, spectral inversion and
// constellation, and presets only the symbol rate.
constexpr std::array kStandardFields = {
    //              Offset BW    LNB   SymbR SpInv CodeR Const Carr  Guard  presets: Off BW SymbR
    StandardFields{"DVB-T/H", true, true, true, false, true, false, false, true, true, true, true,
                   false},
    StandardFields{"DVB-C", false, true, true, true, true, false, true, false, false, false, true,
                   true},
    StandardFields{"DVB-S", false, true, true, true, true, true, false, false, false, false, true,
                   true},
    StandardFields{"8-VSB", true, false, true, false, true, false, false, false, false, true, false,
                   true},
    StandardFields{"ITU J.83B", false, false, true, true, true, false, true, false, false, false,
                   false, true},
    StandardFields{"DSS", false, false, true, true, true, false, true, false, false, false, false,
                   true},
    StandardFields{"DVB-S2", false, true, true, true, true, true, true, false, false, false, true,
                   true},
    StandardFields{"DVB-T2", false, true, true, false, true, true, false, false, false, false, true,
                   true},
    StandardFields{"ISDB-T", false, true, true, false, true, true, false, true, true, false, true,
                   true},
};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

// Works by exclusion: a word in neither list, "ANALOG" included, passes on both bands.
bool ChannelPlanEditor::IsStandardAllowedOnBand(std::string_view type, std::string_view band) {
    if (band == PlanWord::Sat) {
        return !Contains(kNotOnSat, type);
    }
    if (band == PlanWord::Ter) {
        return !Contains(kNotOnTer, type);
    }
    return true;
}

// "DSS" on "TER" comes back as "ANALOG", while "DSS" on "SAT" comes back unchanged.
std::string ChannelPlanEditor::ApplyBandRule(std::string_view type, std::string_view band) {
    return std::string(IsStandardAllowedOnBand(type, band) ? type : PlanWord::Analog);
}

ChannelFieldState ChannelPlanEditor::EnableStandardFields(std::string_view standard) {
    const auto row =
        std::find_if(kStandardFields.begin(), kStandardFields.end(),
                     [standard](const StandardFields& f) { return f.standard == standard; });
    // A word without a row falls back to the analogue state with no band: only LNB is enabled, and
    // neither a Syst. entry nor a text is set.
    if (row == kStandardFields.end()) {
        return ChannelAnalogueState({});
    }
    ChannelFieldState state;
    state.type = std::string(standard);
    state.offset = row->offset;
    state.bandwidth = row->bandwidth;
    state.lnb = row->lnb;
    state.symbolRate = row->symbolRate;
    state.spectralInversion = row->spectralInversion;
    state.codeRate = row->codeRate;
    state.constellation = row->constellation;
    state.carriers = row->carriers;
    state.guard = row->guard;
    state.systemIndex = kNtscSystemIndex;
    // A text without a preset stays unset, so that the edit is left as it is instead of being
    // emptied.
    if (row->presetOffset) {
        state.offsetText = std::string(kDefaultOffset);
    }
    if (row->presetBandwidth) {
        state.bandwidthText = std::string(kDefaultBandwidth);
    }
    if (row->presetSymbolRate) {
        state.symbolRateText = std::string(kDefaultSymbolRate);
    }
    return state;
}

ChannelFieldState ChannelPlanEditor::ChannelAnalogueState(std::string_view band) {
    ChannelFieldState state;
    state.type = std::string(PlanWord::Analog);
    state.lnb = true;
    // On "SAT" the bandwidth can be edited but gets no text; on "TER" it is the reverse, off but
    // showing "8.00". Another band gets neither, nor a Syst. entry.
    if (band == PlanWord::Sat) {
        state.bandwidth = true;
        state.systemIndex = kSatAnalogSystemIndex;
    } else if (band == PlanWord::Ter) {
        state.bandwidthText = std::string(kDefaultBandwidth);
        state.systemIndex = kNtscSystemIndex;
    }
    return state;
}

ChannelFieldState ChannelPlanEditor::ChannelFieldsFor(std::string_view type,
                                                      std::string_view band) {
    // The rule has to come before the choice of state: "DVB-T2" on "SAT" must end in the analogue
    // state of "SAT", not in the "DVB-T2" row.
    const std::string allowed = ApplyBandRule(type, band);
    return allowed == PlanWord::Analog ? ChannelAnalogueState(band) : EnableStandardFields(allowed);
}

HeaderFieldState ChannelPlanEditor::HeaderFieldsFor(std::string_view type, std::string_view band) {
    HeaderFieldState state;
    state.type = ApplyBandRule(type, band);
    // Unlike the channel's table, the header enables the bandwidth for every type other than
    // "ANALOG", "DSS" among them.
    if (state.type != PlanWord::Analog) {
        state.bandwidth = true;
        state.systemIndex = kNtscSystemIndex;
        if (state.type != "DSS") {
            state.bandwidthText = std::string(kDefaultBandwidth);
        }
        return state;
    }
    if (band == PlanWord::Sat) {
        state.bandwidth = true;
        state.systemIndex = kSatAnalogSystemIndex;
    } else if (band == PlanWord::Ter) {
        state.systemIndex = kNtscSystemIndex;
    }
    return state;
}

namespace {

// The part both colour-system rules share; the caller adds the analogue state.
SystemRuleOutcome SystemRule(std::string_view system, std::string_view type,
                             std::string_view band) {
    SystemRuleOutcome outcome;
    if (band == PlanWord::Ter && system == PlanWord::SatAnalog) {
        outcome.systemIndex = kNtscSystemIndex;
    } else if (band == PlanWord::Sat) {
        // An analogue type on "SAT" is held to the satellite system entry, so another choice is
        // turned back. A digital type keeps whatever system was chosen.
        if (type == PlanWord::Analog && system != PlanWord::SatAnalog) {
            outcome.systemIndex = kSatAnalogSystemIndex;
        }
        // Also true when the type is "ANALOG" already, so choosing this system applies the states
        // again.
        outcome.typeBecomesAnalog = system == PlanWord::SatAnalog;
    }
    return outcome;
}

} // namespace

SystemRuleOutcome ChannelPlanEditor::ChannelSystemRule(std::string_view system,
                                                       std::string_view type,
                                                       std::string_view band) {
    SystemRuleOutcome outcome = SystemRule(system, type, band);
    if (outcome.typeBecomesAnalog) {
        // The band can be fixed here because SystemRule sets the flag on "SAT" alone. The analogue
        // state of that band carries no bandwidth text, so the default is added afterwards.
        ChannelFieldState state = ChannelAnalogueState(PlanWord::Sat);
        state.bandwidthText = std::string(kDefaultBandwidth);
        outcome.channelState = state;
    }
    return outcome;
}

SystemRuleOutcome ChannelPlanEditor::HeaderSystemRule(std::string_view system,
                                                      std::string_view type,
                                                      std::string_view band) {
    SystemRuleOutcome outcome = SystemRule(system, type, band);
    if (outcome.typeBecomesAnalog) {
        // The Syst. entry stays unset in this state, as the system just chosen is already the
        // satellite one.
        HeaderFieldState state;
        state.type = std::string(PlanWord::Analog);
        state.bandwidth = true;
        state.bandwidthText = std::string(kDefaultBandwidth);
        outcome.headerState = state;
    }
    return outcome;
}

std::pair<ChannelFieldState, HeaderFieldState>
ChannelPlanEditor::ResetSettingsForBand(std::string_view band) {
    ChannelFieldState channel = ChannelAnalogueState(band);
    HeaderFieldState header = HeaderFieldsFor(PlanWord::Analog, band);
    // The analogue state of "TER" presets "8.00"; dropping it lets a band reset leave the typed
    // bandwidth alone.
    channel.bandwidthText.reset();
    header.bandwidthText.reset();
    if (band != PlanWord::Sat && band != PlanWord::Ter) {
        channel.systemIndex = kNtscSystemIndex;
    }
    return {channel, header};
}

// Changes the band only; the settings stored for the plan's channels stay as they are. The new
// label is returned, not stored here.
std::string ChannelPlanEditor::ChangeBand(int plan, std::string_view band, std::string_view label) {
    m_store.MarkModified(plan);
    m_store.Record(plan).m_strBand = std::string(band);
    return WithBandPrefix(label, band);
}

std::string ChannelPlanEditor::AskPlanSavePath() {
    return Prompts().ChooseSaveFile({{}, {}, "Channel Plan(*.CAN)", "CAN"}).value_or(std::string{});
}

bool ChannelPlanEditor::ChannelSelected(PlanSelection selection) const {
    // The order is needed: the plan index is checked before Record uses it to count the channels.
    // The default of -1 fails at the first test.
    return selection.plan >= 0 && selection.plan < m_store.PlanCount() && selection.channel >= 0 &&
           selection.channel < m_store.Record(selection.plan).ChannelCount();
}

PlanChannel& ChannelPlanEditor::Channel(PlanSelection selection) {
    // Returns a reference into the stored record, so writing through it edits the plan. Callers
    // mark the plan modified themselves.
    return m_store.Record(selection.plan).m_channels.at(static_cast<size_t>(selection.channel));
}
