#pragma once
// The rules of the plan editor's settings area, without controls: which controls a standard
// enables and what it presets, the band rule, and the adding and deleting of channel and header
// settings in the store. Each operation writes its log line, message and box itself and returns
// what the page must show; the page stays a thin layer of widgets.
#include "plans/PlanRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PlanStore;

// The selected rows: -1 when nothing is selected.
struct PlanSelection {
    int plan = -1;
    int channel = -1;
};

// Enabled state and presets of the channel settings (Type and Syst. are always on).
struct ChannelFieldState {
    std::string type; // the word the Type list shows after the band rule
    bool offset = false;
    bool bandwidth = false;
    bool lnb = false;
    bool symbolRate = false;
    bool spectralInversion = false;
    bool codeRate = false;
    bool constellation = false;
    bool carriers = false;
    bool guard = false;
    std::optional<int> systemIndex; // the Syst. entry to select
    // Texts written into the edits, whether enabled or not.
    std::optional<std::string> offsetText;
    std::optional<std::string> bandwidthText;
    std::optional<std::string> symbolRateText;
    bool operator==(const ChannelFieldState&) const = default;
};

// The header's state: its Type, Syst. and LNB lists and buttons are always on.
struct HeaderFieldState {
    std::string type;
    bool bandwidth = false; // header BW edit and button
    std::optional<int> systemIndex;
    std::optional<std::string> bandwidthText;
    bool operator==(const HeaderFieldState&) const = default;
};

// What a colour-system choice turns into.
struct SystemRuleOutcome {
    std::optional<int> systemIndex; // select this Syst. entry instead of the chosen one
    bool typeBecomesAnalog = false; // select "ANALOG" in the Type list and apply the states below
    std::optional<ChannelFieldState> channelState;
    std::optional<HeaderFieldState> headerState;
};

// What an addition or deletion did to the settings list of the channel (1130) or header (1172).
enum class SettingChange {
    Refused,   // nothing selected: the error was shown
    Unchanged, // the value was already stored, or no word was chosen
    Appended,  // `row` is a new last row
    Replaced,  // the row showing `replacedRow` now shows `row`
    Rebuilt,   // empty the list and fill it again (ListChannelSettings / ListHeaderSettings)
    Removed,   // the selected row `row` was deleted
};
struct SettingOutcome {
    SettingChange change = SettingChange::Unchanged;
    std::string row;
    std::string replacedRow;
    std::optional<std::string> editText; // text to write back into the setting's edit
};

class ChannelPlanEditor {
public:
    explicit ChannelPlanEditor(PlanStore& store) : m_store(store) {}

    // ---- Field state ----
    // On "SAT": no "DVB-T2", "ISDB-T", "DVB-T/H", "DVB-C", "8-VSB", "ITU J.83B"; on "TER": no
    // "DVB-S", "DSS". Any other band allows everything.
    static bool IsStandardAllowedOnBand(std::string_view type, std::string_view band);
    // The type, or "ANALOG" when the band does not allow it.
    static std::string ApplyBandRule(std::string_view type, std::string_view band);
    // The state of one non-analogue standard (Syst. goes to index 0).
    static ChannelFieldState EnableStandardFields(std::string_view standard);
    static ChannelFieldState ChannelAnalogueState(std::string_view band);
    // Type list changed: band rule, then the standard's state (OnCbnSelchangeType).
    static ChannelFieldState ChannelFieldsFor(std::string_view type, std::string_view band);
    // Header Type list changed (OnCbnSelchangeHeaderType). "DSS" leaves the BW edit's text.
    static HeaderFieldState HeaderFieldsFor(std::string_view type, std::string_view band);
    // Syst. list changed (OnCbnSelchangeSystem / OnCbnSelchangeHeaderSystem).
    static SystemRuleOutcome ChannelSystemRule(std::string_view system, std::string_view type,
                                               std::string_view band);
    static SystemRuleOutcome HeaderSystemRule(std::string_view system, std::string_view type,
                                              std::string_view band);
    // "ANALOG" in both Type lists and the analogue states of the band; BW edits keep their text.
    static std::pair<ChannelFieldState, HeaderFieldState>
    ResetSettingsForBand(std::string_view band);

    // ---- Channel settings ----
    // Type button: a new word empties the channel's other settings (Rebuilt with one row).
    SettingOutcome AddChannelType(PlanSelection selection, std::string_view word);
    // Stores the standard and empties the ten other settings; true.
    bool SetChannelType(std::string_view word, int plan, int channel);
    // Syst., LNB, Sp.Inv., Code R., Const., Carr., Guard buttons. An empty word: Unchanged.
    SettingOutcome AddChannelChoice(PlanSelection selection, ChannelSetting setting,
                                    std::string_view word);
    // Typed settings from their edit texts.
    SettingOutcome AddChannelOffset(PlanSelection selection, std::string_view editText);
    SettingOutcome AddChannelBandwidth(PlanSelection selection, std::string_view editText);
    SettingOutcome AddChannelSymbolRate(PlanSelection selection, std::string_view editText);
    // Delete selected (1002); `rowText` empty when no row of 1130 is selected.
    SettingOutcome DeleteChannelSetting(PlanSelection selection, const std::string& rowText);
    // The channel's non-empty settings, top row first: Type, Syst., Symb.R, Sp.Inv., Offset, LNB,
    // Guard, Const., Code R., Carr., BW.
    std::vector<std::string> ListChannelSettings(int plan, int channel) const;

    // ---- Header settings ----
    // The page's header Type button (1173): Rebuilt with one row when the word is new.
    SettingOutcome AddHeaderType(int plan, std::string_view word);
    // Stores the header Type and empties the three other defaults.
    void SetHeaderType(std::string_view word, int plan);
    SettingOutcome AddHeaderSystem(int plan, std::string_view word);
    SettingOutcome AddHeaderLnb(int plan, std::string_view word);
    SettingOutcome AddHeaderBandwidth(int plan, std::string_view editText);
    // Delete selected (1000); sets g_bPlanModified before any check.
    SettingOutcome DeleteHeaderSetting(int plan, const std::string& rowText);
    // The header rows: Type, Syst., BW, LNB, each when set.
    std::vector<std::string> ListHeaderSettings(int plan) const;

    // ---- Plan rows ----
    // Band list changed with a selected plan: marks it modified, stores the band and returns the
    // new row label.
    std::string ChangeBand(int plan, std::string_view band, std::string_view label);

    // The save dialog of a plan: empty when cancelled.
    static std::string AskPlanSavePath();

private:
    PlanStore& m_store;

    // The bandwidth a band accepts from an edit's text (more than 0 and below 8 MHz on "TER", up to
    // 80 MHz on "SAT"), with two decimals, or the default with the edit set back. Nothing for
    // another band.
    struct BandwidthValue {
        std::string value;
        std::optional<std::string> editText;
    };
    static std::optional<BandwidthValue> AcceptedBandwidth(std::string_view band,
                                                           std::string_view editText);
    bool ChannelSelected(PlanSelection selection) const;
    SettingOutcome StoreHeaderWord(int plan, std::string& stored, std::string_view word);
    PlanChannel& Channel(PlanSelection selection);
};
