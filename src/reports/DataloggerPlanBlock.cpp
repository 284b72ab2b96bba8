// The plan block of a datalogger file, walked entry by entry with the .CAN codec, and the
// bracketed attribute texts the reports show.
#include "plans/PlanFileCodec.h"
#include "reports/DataLoggerParser.h"
#include "reports/DataloggerFileReader.h"

#include <charconv>
#include <cstdio>

namespace {

// Entries begin after the two-byte channel count and the plan kind.
constexpr size_t kHeaderStart = 3;
// Counted from the position of the header's terminator to the first record.
constexpr size_t kHeaderTailBytes = 5;

// The trailing space joins it to the sound word, as in "[PAL BG]"; an unknown code adds neither
// word nor space.
std::string ColourSystem(uint8_t code) {
    switch (code) {
    case 1:
        return "PAL ";
    case 2:
        return "SECAM ";
    case 3:
        return "NTSC ";
    default:
        return {};
    }
}

// The code is the index, so the order is part of the format. Codes from 7 up give an empty text.
std::string SoundWord(uint8_t code) {
    static const char* const kWords[] = {"NULL/SAT", "BG", "DK", "I", "M", "N", "L"};
    return code < std::size(kWords) ? kWords[code] : std::string();
}

} // namespace

// The sound carrier's distance from the vision carrier, in MHz. It takes the word from SoundWord,
// and a word not listed, "NULL/SAT" included, gives 0.
float SoundCarrierOffset(const std::string& word) {
    if (word == "BG") {
        return 5.5f;
    }
    if (word == "DK" || word == "L") {
        return 6.5f;
    }
    if (word == "I") {
        return 6.0f;
    }
    return word == "M" || word == "N" ? 4.5f : 0.0f;
}

namespace {

// The bracket is left open for the caller, which appends " LNB]".
std::string SupplyText(uint8_t code) {
    static const char* const kSupplies[] = {"[EXTERNAL", "[5V", "[13V", "[15V", "[18V", "[24V"};
    return code < std::size(kSupplies) ? kSupplies[code] : std::string();
}

// 8000 gives "[8.00 MHz BW]". to_chars ignores the locale, so the decimal sign stays a point.
std::string BandwidthText(uint32_t khz) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, khz / 1000.0, std::chars_format::fixed, 2);
    return "[" + std::string(buffer, result.ptr) + " MHz BW]";
}

// A code past the end of the list gives an empty text, which the caller leaves out.
std::string Choice(uint8_t code, std::initializer_list<const char*> texts) {
    return code < texts.size() ? *(texts.begin() + code) : std::string();
}

std::string StandardWord(uint8_t code) {
    // The empty word holds place 8 so that DVB-T2 keeps code 9. "Anologic" must keep this
    // spelling, because IsAnalogStandard compares against it.
    static const char* const kWords[] = {"Cofdm", "QAM",    "Qpsk", "Anologic", "DSS",   "8VSB",
                                         "QAM_B", "DVB-S2", "",     "DVB-T2",   "ISDB-T"};
    return code < std::size(kWords) ? kWords[code] : std::string();
}

// The text of one channel entry; entries that set a field say so through the channel.
std::string ChannelEntryText(const PlanEntry& entry, DataloggerChannel& channel) {
    const uint8_t b1 = entry.value[0];
    const uint8_t b2 = entry.value[1];
    switch (entry.code) {
    case 1: {
        const std::string sound = SoundWord(b2);
        // An unknown sound code leaves the channel's sound system and offset as they were.
        if (!sound.empty()) {
            channel.strSoundSystem = sound;
            channel.fSoundOffset = SoundCarrierOffset(sound);
        }
        return "[" + ColourSystem(b1) + sound + "]";
    }
    case 2:
        if (!StandardWord(b1).empty()) {
            channel.strStandard = StandardWord(b1);
        }
        // The standard goes into its own field, so it adds nothing to the attribute text.
        return {};
    case 3:
        if (SupplyText(b1).empty()) {
            return {};
        }
        // Supply code 2 with a second byte of 1 gives "[13V+22kHz LNB]".
        return SupplyText(b1) + (b2 == 1 ? "+22kHz" : "") + " LNB]";
    case 4:
        return BandwidthText(entry.Number());
    case 5:
        // Whole-number division drops the remainder: 6875999 gives "[6875 SYMB.RATE]".
        return "[" + std::to_string(entry.Number() / 1000) + " SYMB.RATE]";
    case 6:
        return Choice(b1, {"[SP.INV.OFF]", "[SP.INV.ON]"});
    case 7:
        return Choice(b1, {"[16-QAM CONSTEL.]", "[32-QAM CONSTEL.]", "[64-QAM CONSTEL.]",
                           "[128-QAM CONSTEL.]", "[256-QAM CONSTEL.]"});
    case 8:
        return Choice(b1, {"[2K CARRIERS]", "[8K CARRIERS]"});
    case 9:
        return Choice(b1, {"[1/4 GUARD]", "[1/8 GUARD]", "[1/16 GUARD]", "[1/32 GUARD]"});
    case 10:
        // Read as signed, so FFFFFF83 (hex) shows as -125.
        return "[" + std::to_string(static_cast<int32_t>(entry.Number())) + " OFFSET_FREQ]";
    case 11:
        // The texts stand in code order, not by size: 7/8 is code 5 and 6/7 is code 6.
        return Choice(b1,
                      {"[1/2 CODE RATE]", "[2/3 CODE RATE]", "[3/4 CODE RATE]", "[4/5 CODE RATE]",
                       "[5/6 CODE RATE]", "[7/8 CODE RATE]", "[6/7 CODE RATE]"});
    default:
        return {};
    }
}

// Ends at the first zero byte and drops spaces, so "CH 21" becomes "CH21". InstrumentText alone
// would skip the zero and keep whatever follows it.
std::string RecordName(std::string_view nameBytes) {
    std::string kept;
    for (char byte : nameBytes) {
        if (byte == 0) {
            break;
        }
        if (byte != ' ') {
            kept += byte;
        }
    }
    return InstrumentText(kept);
}

// Lowest byte first, with no bounds check; the caller has tested the record's fixed bytes
// beforehand.
uint32_t U32At(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

} // namespace

void CDataLoggerParser::DecodePlanHeaderEntry(const PlanEntry& entry, std::string& planAttributes) {
    const uint8_t b1 = entry.value[0];
    const uint8_t b2 = entry.value[1];
    switch (entry.code) {
    case 1:
        // Sound code 0 adds nothing here, whereas a channel entry shows it as "NULL/SAT".
        if (b2 >= 1 && b2 <= 6) {
            const std::string colour = ColourSystem(b1);
            planAttributes += (colour.empty() ? "" : "[" + colour) + SoundWord(b2) + "]";
        }
        break;
    case 3:
        if (!SupplyText(b1).empty()) {
            planAttributes += SupplyText(b1) + " LNB]";
        }
        break;
    case 4:
        planAttributes += BandwidthText(entry.Number());
        break;
    // Other codes add nothing to the plan-wide text and do not stop the decoding.
    default:
        break;
    }
}

// Decodes the header entries into texts shared by the plan, then the records one after another,
// each starting where the last one's terminator ends. On Stopped or TooManyRecords the records
// already decoded stay in the store, which lets the reader report how many there were.
PlanBlockResult CDataLoggerParser::DecodePlanBlock(std::string_view plan, DataloggerStore& store) {
    // Cleared because the size of this list serves as the record counter below.
    store.attributes.clear();
    store.planAttributes.clear();
    if (plan.size() < 4) {
        return PlanBlockResult::Stopped;
    }
    const std::optional<PlanEntryArea> header = WalkPlanEntries(plan, kHeaderStart);
    if (!header) {
        return PlanBlockResult::Stopped;
    }
    for (const PlanEntry& entry : header->entries) {
        DecodePlanHeaderEntry(entry, store.planAttributes);
    }
    size_t start = header->terminator + kHeaderTailBytes;
    while (start < plan.size()) {
        // Tested only while bytes remain, so a plan with exactly the largest number of records
        // still decodes.
        if (store.attributes.size() == kMaxDataloggerChannels) {
            return PlanBlockResult::TooManyRecords;
        }
        // The loop condition keeps start below the size, so the subtraction cannot wrap.
        if (plan.size() - start < kPlanRecordFixedBytes) {
            return PlanBlockResult::Stopped;
        }
        const std::optional<PlanEntryArea> area =
            WalkPlanEntries(plan, start + kPlanRecordFixedBytes);
        if (!area) {
            return PlanBlockResult::Stopped;
        }
        const size_t k = store.attributes.size();
        // Existing channels are reused and the list only grows; the file reader later sets its
        // exact size.
        if (store.channels.size() <= k) {
            store.channels.resize(k + 1);
        }
        DataloggerChannel& channel = store.channels[k];
        channel.strName = RecordName(plan.substr(start, kPlanNameBytes));
        channel.fFrequency1 = static_cast<float>(U32At(plan, start + kPlanNameBytes));
        // The plan's own value; the file reader applies the descriptor's offset to it afterwards.
        channel.fFrequency2 = static_cast<float>(U32At(plan, start + kPlanNameBytes + 4));
        std::string attributes = store.planAttributes;
        for (const PlanEntry& entry : area->entries) {
            // Called before the duplicate test, so the channel's fields are set even when its text
            // is then left out.
            const std::string text = ChannelEntryText(entry, channel);
            // Skips what the plan-wide text already says: with "[8.00 MHz BW]" in the header, a
            // channel with the same bandwidth shows it once.
            if (!text.empty() && store.planAttributes.find(text) == std::string::npos) {
                attributes += text;
            }
        }
        store.attributes.push_back(std::move(attributes));
        // May land past the end when the last tail is cut short; the loop then ends and the
        // closing comparison gives Stopped.
        start = area->terminator + kPlanRecordTerminatorBytes;
    }
    // The last record's tail, or the header's, must end where the block ends.
    return start == plan.size() ? PlanBlockResult::Decoded : PlanBlockResult::Stopped;
}
