/*
 * Describes the measurement panels in one table and turns the instrument's answers into control
 * texts and bar positions. A table row ties the commands of a panel to the controls that show
 * their results, to the captions and to the bar scale. IsReadingAnswer judges the form of an
 * answer without decoding it, while ShowReading decodes without judging the form, so the check
 * belongs before the decoding. No control is touched here: the result goes back to the caller as a
 * ReadingUpdate. The table is built once and not changed afterwards.
 */
#include "measure/MeasurementPanels.h"

#include "core/EquipmentInfo.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

// An answer may carry this word where the exponent digits would stand. It means exponent -4, which
// is why QEF takes the place of -4 between -5 and -3 on the bar scales that show it.
constexpr FixedExponent kQef{"QEF", -4};

// Labels in steps of 20 for the bars that run from 10 to 130. The Satellite bar starts at 30 and
// so has its own list.
const std::vector<const char*> kLevelScale{"10", "30", "50", "70", "90", "110", "130"};

// Control numbers link the parts of a row: each non-zero control of a reading must recur among the
// fields of the same row, or its text has no place to appear. In Satellite, the level reading
// fills 3776 with the unit added and 3789 without it, because the field entry of 3789 brings its
// own dBuV. At most one reading in a row has the true flag that lets it move the bar; DVBS2 has an
// empty bar and no such reading. The order of the rows is also the order of AllPanelNames.
std::vector<PanelSpec> BuildTable() {
    using D = Decoding;
    using P = Place;
    using T = TextId;
    return {
        {PanelName::Satellite,
         "Satellite",
         328,
         T::SatelliteTitle,
         nullptr,
         {3778, 30, 130, BarMap::Level, {"30", "50", "70", "90", "110", "130"}},
         {{"*?FR", D::Frequency, 0, 3786},
          {"*?CN", D::Value, 0, 3792},
          {"*?LV", D::Value, 3776, 3789, " dBuV", true}},
         {{3777, T::LevelCaption, false, P::Large, 3776},
          {3785, T::FreqCaption, false, P::Left, 3786, "MHz"},
          {3788, T::LevelCaption, true, P::Right, 3789, "dBuV"},
          {3791, T::CnCaption, false, P::Right, 3792, "dB"}},
         {}},
        {PanelName::Terrestrial,
         "Terrestrial",
         327,
         T::TerrestrialTitle,
         nullptr,
         {3721, 10, 130, BarMap::Level, kLevelScale},
         {{"*?FM", D::UnscaledValue, 0, 3742},
          {"*?FR", D::Frequency, 0, 3730},
          {"*?LV", D::Value, 3720, 3733, "dBuV", true},
          {"*?CN", D::Value, 0, 3736},
          {"*?VA", D::Value, 0, 3739}},
         {{3719, T::LevelCaption, false, P::Large, 3720},
          {3729, T::FreqCaption, false, P::Left, 3730, "MHz"},
          {3732, T::LevelCaption, true, P::Right, 3733, "dBuV"},
          {3735, T::CnCaption, false, P::Right, 3736, "dB"},
          {3738, T::VaCaption, false, P::Right, 3739, "dB"},
          {3741, T::FmDeviationCaption, false, P::Right, 3742, "kHz"}},
         {3741, 3742}},
        {PanelName::DvbTH,
         "DvbTH",
         320,
         T::DvbThTitle,
         "DVB-T COFDM",
         {3525, 0, 6, BarMap::PlusSeven, {"-7", "-6", "-5", "QEF", "-3", "-2", "-1"}, 3},
         {{"*?FR", D::Frequency, 0, 3527},
          {"*?CN", D::Value, 0, 3534},
          {"*?LV", D::Value, 0, 3537},
          {"*?CB", D::ErrorRate, 0, 3543},
          {"*?VB", D::ErrorRate, 3520, 3545, "", true, kQef},
          {"*?ME", D::Value, 0, 3540}},
         {{3519, T::VberCaption, false, P::Large, 3520},
          {3526, T::FreqCaption, false, P::Left, 3527, "MHz"},
          {3533, T::CnCaption, false, P::Right, 3534, "dB"},
          {3536, T::LevelFieldCaption, false, P::Right, 3537, "dBuV"},
          {3539, T::MerCaption, false, P::Right, 3540, "dB"},
          {3542, T::CberCaption, false, P::Right, 3543},
          {3544, T::VberCaption, true, P::Right, 3545}},
         {}},
        {PanelName::DVBC,
         "DVBC",
         325,
         T::DvbCTitle,
         "DVB-C QAM",
         {3662, 0, 6, BarMap::PlusEightTo2, {"-8", "-7", "-6", "-5", "QEF", "-3", "-2"}, 4},
         {{"*?FR", D::Frequency, 0, 3673},
          {"*?CN", D::Value, 0, 3678},
          {"*?LV", D::Value, 0, 3681},
          {"*?ME", D::Value, 0, 3684},
          {"*?VB", D::ErrorRate, 3661, 3689, "", true, kQef}},
         {{3695, T::BerCaption, false, P::Large, 3661},
          {3672, T::FreqCaption, false, P::Left, 3673, "MHz"},
          {3677, T::CnCaption, false, P::Right, 3678, "dB"},
          {3680, T::LevelFieldCaption, false, P::Right, 3681, "dBuV"},
          {3683, T::MerCaption, false, P::Right, 3684, "dB"},
          {3687, T::BerCaption, false, P::Right, 3689}},
         {}},
        {PanelName::DVBS,
         "DVBS",
         323,
         T::DvbSTitle,
         "DVB-S QPSK",
         {1010, 0, 5, BarMap::PlusEightTo3, {"-8", "-7", "-6", "-5", "QEF", "-3"}, 4},
         {{"*?FR", D::Frequency, 0, 3578},
          {"*?CN", D::Value, 0, 3588},
          {"*?LV", D::Value, 0, 3590},
          {"*?ME", D::Value, 0, 3593},
          {"*?CB", D::ErrorRate, 0, 3596},
          {"*?VB", D::ErrorRate, 3602, 3598, "", true, kQef}},
         {{3601, T::VberCaption, false, P::Large, 3602},
          {3577, T::FreqCaption, false, P::Left, 3578, "MHz"},
          {3587, T::CnCaption, false, P::Right, 3588, "dB"},
          {3589, T::LevelFieldCaption, false, P::Right, 3590, "dBuV"},
          {3592, T::MerCaption, false, P::Right, 3593, "dB"},
          {3595, T::CberCaption, false, P::Right, 3596},
          {3597, T::VberCaption, true, P::Right, 3598}},
         {}},
        {PanelName::VSB,
         "VSB",
         359,
         T::Vsb8Title,
         nullptr,
         {3658, 0, 4, BarMap::VsbTable, {"-5", "-4.5", "TOV", "-3.5", "-3"}, 2, T::TovWord},
         {{"*?FR", D::Frequency, 0, 3605},
          {"*?SE", D::ErrorRate, 3652, 3624, "", true, {"TOV", -4}},
          {"*?CN", D::Value, 0, 3615},
          {"*?LV", D::Value, 0, 3618},
          {"*?ME", D::Value, 0, 3621},
          {"*?VB", D::ErrorRate, 0, 3626}},
         {{3651, T::SerCaption, false, P::Large, 3652},
          {3604, T::FreqCaption, false, P::Left, 3605, "MHz"},
          {3614, T::CnCaption, false, P::Right, 3615, "dB"},
          {3617, T::LevelFieldCaption, false, P::Right, 3618, "dBuV"},
          {3620, T::MerCaption, false, P::Right, 3621, "dB"},
          {3623, T::CberCaption, false, P::Right, 3624},
          {3625, T::VberCaption, true, P::Right, 3626}},
         {}},
        {PanelName::ITUJ83,
         "ITUJ83",
         329,
         T::ItuJ83BTitle,
         nullptr,
         {3748,
          0,
          6,
          BarMap::PlusEightTo2,
          {"-8", "-7", "TOV", "-5", "-4", "-3", "-2"},
          2,
          T::TovWord},
         {{"*?FR", D::Frequency, 0, 3757},
          {"*?CN", D::Value, 0, 3762},
          {"*?LV", D::Value, 0, 3765},
          {"*?ME", D::Value, 0, 3768},
          {"*?VB", D::ErrorRate, 3747, 3771, "", true, {"TOV", -6}}},
         {{3746, T::BerCaption, false, P::Large, 3747},
          {3756, T::FreqCaption, false, P::Left, 3757, "MHz"},
          {3761, T::CnCaption, false, P::Right, 3762, "dB"},
          {3764, T::LevelFieldCaption, false, P::Right, 3765, "dBuV"},
          {3767, T::MerCaption, false, P::Right, 3768, "dB"},
          {3770, T::BerCaption, true, P::Right, 3771}},
         {}},
        {PanelName::DVBS2,
         "DVBS2",
         322,
         T::DvbS2Title,
         nullptr,
         {},
         {{"*?FR", D::Frequency, 0, 3556},
          {"*?VB", D::ErrorRate, 3550, 3572},
          {"*?LV", D::Value, 0, 3569},
          {"*?CN", D::Value, 0, 3568},
          {"*?ME", D::Value, 0, 3570},
          {"*?CB", D::ErrorRate, 0, 3571},
          {"*?PE", D::PacketErrors, 3551, 3554}},
         {{3549, T::LberCaption, false, P::Large, 3550},
          {3552, T::PerCaption, false, P::PacketLeft, 3551},
          {3553, T::ElapsedTimeCaption, false, P::PacketRight, 3554},
          {3555, T::FreqCaption, false, P::Left, 3556, "MHz"},
          {3564, T::CnCaption, false, P::Right, 3568, "dB"},
          {3565, T::LevelFieldCaption, false, P::Right, 3569, "dBuV"},
          {3539, T::MerCaption, false, P::Right, 3570, "dB"},
          {3566, T::CberCaption, false, P::Right, 3571},
          {3567, T::LberCaption, true, P::Right, 3572}},
         {}},
        {PanelName::ANOLOGFM,
         "ANOLOGFM",
         326,
         T::AnalogFmTitle,
         nullptr,
         {3699, 10, 130, BarMap::Level, kLevelScale},
         {{"*?FR", D::Frequency, 0, 3708},
          {"*?FM", D::UnscaledValue, 0, 3714},
          {"*?LV", D::Value, 3698, 3711, " dBuV", true}},
         {{3697, T::LevelCaption, false, P::Large, 3698},
          {3707, T::FreqCaption, false, P::Left, 3708, "MHz"},
          {3710, T::LevelCaption, true, P::Right, 3711, "dBuV"},
          {3713, T::FmDeviationCaption, false, P::Right, 3714, "kHz"}},
         {}},
    };
}

// The table is built at the first call and lives until the program ends, so references to its rows
// can be kept.
const std::vector<PanelSpec>& Table() {
    static const std::vector<PanelSpec> table = BuildTable();
    return table;
}

// A position off the scale rests at its nearest end: on the DvbTH bar, 0 to 6, a position of 8
// becomes 6. std::clamp needs minimum not above maximum, so a new row must keep that order.
int Limited(const BarSpec& bar, int position) {
    return std::clamp(position, bar.minimum, bar.maximum);
}

// The same text goes to the large display and to the small field, and a control number of 0 means
// that the reading has no such place.
std::vector<ControlText> InControls(const ReadingSpec& reading, const std::string& text) {
    std::vector<ControlText> texts;
    if (reading.largeControl != 0) {
        // The failure words stand alone: a value of 55.3 becomes "55.3 dBuV" in the large control
        // of the Satellite level, but Err stays Err.
        const bool failed = text == "Err" || text == "---";
        texts.push_back({reading.largeControl, failed ? text : text + reading.largeUnit});
    }
    if (reading.fieldControl != 0)
        texts.push_back({reading.fieldControl, text});
    return texts;
}

} // namespace

const PanelSpec& PanelSpecOf(PanelName name) {
    for (const PanelSpec& spec : Table())
        if (spec.name == name)
            return spec;
    // A name without a row is a programming error and throws, as there is no row to return a
    // reference to.
    throw std::out_of_range("no such measurement panel");
}

// The list is derived from the table, so a new row turns up here without a second edit.
const std::vector<PanelName>& AllPanelNames() {
    static const std::vector<PanelName> names = [] {
        std::vector<PanelName> all;
        for (const PanelSpec& spec : Table())
            all.push_back(spec.name);
        return all;
    }();
    return names;
}

std::string PanelTitleOf(const PanelSpec& spec, bool kalder, bool dvbSNotDss) {
    // This test comes first, so a DVBS panel with kalder set shows "DVB-S QPSK" even when the
    // signal is DSS. Panels whose kalderTitle is null fall through to the language texts.
    if (kalder && spec.kalderTitle)
        return spec.kalderTitle;
    if (spec.name == PanelName::DVBS && !dvbSNotDss)
        return LanguageText(TextId::DssTitle);
    return LanguageText(spec.title);
}

bool IsReadingAnswer(const ReadingSpec& reading, const std::string& answer) {
    constexpr size_t kEcho = 3;
    constexpr size_t kCounterDigits = 9;
    const std::string_view command(reading.command);
    if (answer.size() < kEcho || answer.compare(0, kEcho, command.substr(0, kEcho)) != 0)
        return false;
    const std::string_view text = std::string_view(answer).substr(kEcho);
    // Values and error rates accept a leading exclamation mark as a proper answer without a
    // measurement; frequencies and packet counters do not.
    const bool notMeasured = text.starts_with('!');
    switch (reading.decoding) {
    case Decoding::Frequency:
        return IsWholeNumber(text);
    case Decoding::Value:
    case Decoding::UnscaledValue:
        // The size test comes before substr(2), which throws on a text shorter than two
        // characters, and it also refuses a text with nothing after them.
        return notMeasured || (text.size() > 2 && IsWholeNumber(text.substr(2)));
    case Decoding::ErrorRate: {
        if (notMeasured)
            return true;
        // Six characters are the least that hold a digit at index 2 and at least one exponent
        // character from index 5 on; the later accesses rely on this.
        if (text.size() < 6 || text[2] < '0' || text[2] > '9')
            return false;
        const std::string_view exponent = text.substr(5);
        // The word belongs to the single reading: QEF passes for the DVBC error rate and TOV for
        // the ITUJ83 one, not the other way round. Readings without a fixed word have a null
        // pointer here, which must not reach the comparison.
        return (reading.fixed.word && exponent == reading.fixed.word) || IsWholeInteger(exponent);
    }
    case Decoding::PacketErrors:
        // The two counters are cut from the two ends of the text, nine characters each. The size
        // test keeps the subtraction below from wrapping around.
        return text.size() >= kCounterDigits && IsWholeInteger(text.substr(0, kCounterDigits)) &&
               IsWholeInteger(text.substr(text.size() - kCounterDigits));
    }
    return false;
}

// The bar is set only when the reading drives it and the decoding yields a position; otherwise it
// is left unset in the update, which is different from a position of 0.
ReadingUpdate ShowReading(const PanelSpec& panel, const ReadingSpec& reading,
                          const std::string& answer) {
    ReadingUpdate update;
    switch (reading.decoding) {
    case Decoding::Frequency:
        update.texts = InControls(reading, DecodeFrequency(answer).text);
        break;
    case Decoding::Value:
    case Decoding::UnscaledValue: {
        // Both kinds of value share this path and differ only in the flag: the FM readings, shown
        // in kHz, pass false.
        const DecodedReading value = DecodeValue(answer, reading.decoding == Decoding::Value);
        update.texts = InControls(reading, value.text);
        if (reading.drivesBar && value.bar)
            update.bar = Limited(panel.bar, *value.bar);
        break;
    }
    case Decoding::ErrorRate: {
        const DecodedRate rate = DecodeErrorRate(answer, reading.fixed);
        update.texts = InControls(reading, rate.reading.text);
        if (reading.drivesBar) {
            // The same exponent sits at different places on different scales, so the panel's own
            // map places it: -5 is the third label of DvbTH but the fourth of DVBC. Without an
            // exponent the position given by the decoder, if there is one, is used instead.
            const std::optional<int> position =
                rate.exponent ? BarPositionOf(panel.bar.map, *rate.exponent) : rate.reading.bar;
            if (position)
                update.bar = Limited(panel.bar, *position);
        }
        break;
    }
    case Decoding::PacketErrors: {
        const DecodedPacketErrors packets = DecodePacketErrors(answer);
        // This bypasses InControls because the two controls get different texts, the count and the
        // elapsed time. Neither number is tested for 0, so a packet reading must name both
        // controls, as DVBS2 does with 3551 and 3554.
        update.texts = {{reading.largeControl, packets.count},
                        {reading.fieldControl, packets.elapsed}};
        break;
    }
    }
    return update;
}
