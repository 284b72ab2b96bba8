// The .CAN writer of the plan store: one buffer per image, entries through the named encoders,
// the compatibility checks when the image is for sending.
#include "plans/Compatibility.h"
#include "plans/PlanMessages.h"
#include "plans/PlanStore.h"
#include "plans/PlanVocabulary.h"

#include "core/DayLog.h"

#include <array>

namespace {

// Closes the plan header once and each channel record twice. It is five bytes long, like the code
// byte and four value bytes that PutEntry writes.
constexpr std::array<uint8_t, 5> kHeaderEnd = {0xFF, 0xFF, 0, 0, 0};

void ReportUnwritable(const std::string& line) {
    AppendPlanEditorMessage(line + "\n");
    WriteLog(line);
}

// Shifts the value out least significant byte first, so the result does not depend on the byte
// order of the machine: 1000 (0x3E8) is appended as E8 03 00 00.
void AppendU32(std::string& buffer, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        buffer += static_cast<char>(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void AppendHeaderEnd(std::string& buffer) {
    buffer.append(reinterpret_cast<const char*>(kHeaderEnd.data()), kHeaderEnd.size());
}

// The header LNB bytes (supply, tone) by the position of the text in the sorted LNB list.
constexpr std::array<std::array<uint8_t, 2>, 8> kHeaderLnbBytes = {{
    {2, 0}, // 13V LNB
    {2, 1}, // 13V+22KHz LNB
    {3, 0}, // 15V LNB
    {4, 0}, // 18V LNB
    {4, 1}, // 18V+22KHz LNB
    {5, 0}, // 24V LNB
    {1, 0}, // 5V LNB
    {0, 0}, // EXTERNAL LNB
}};

// Gives the third byte of the image. The comparison is exact, so a text other than TER or SAT
// yields 0. When sending, a device without the needed capability also yields 0, with a log line,
// and the image is still built.
uint8_t KindByte(const std::string& band, bool sending) {
    if (band != "TER" && band != "SAT") {
        return 0;
    }
    const bool ter = band == "TER";
    if (sending && !CheckInstrumentCapability(ter ? 1 : 0)) {
        WriteLog("Equipment has no " + band + " plan capability: plan kind written as 0");
        return 0;
    }
    return ter ? kPlanKindTer : kPlanKindSat;
}

} // namespace

// The position returned is also the row of kHeaderLnbBytes, so that table must stay in code-point
// order and gain a row at the right place with each new word of the LNB list. "18V LNB" sorts
// fourth, giving 3 and the bytes {4, 0}. A text that differs in case or blanks gives -1.
int PlanStore::HeaderLnbIndex(std::string_view lnbText) {
    const std::vector<std::string> sorted = SortedWords(LnbListWords());
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] == lnbText) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void PlanStore::DecodeHeaderEntry(int index, const PlanEntry& entry) {
    ApplyHeaderEntry(entry, Record(index));
}

namespace {

// Overwrites bytes in place and never grows the buffer: position through position + 4 must already
// exist, so room is made before the call.
void PutEntry(std::string& buffer, size_t position, const PlanEntry& entry) {
    buffer[position] = static_cast<char>(entry.code);
    for (size_t i = 0; i < 4; ++i) {
        buffer[position + 1 + i] = static_cast<char>(entry.value[i]);
    }
}

// Writes the entry of a text already known to encode.
void PutSetting(std::string& buffer, size_t position, ChannelSetting setting,
                std::string_view text) {
    // Callers reserve through ReserveEntry, which has already encoded the same text, so an empty
    // result is not expected here; it would leave the reserved bytes at zero.
    if (const std::optional<PlanEntry> entry = EncodePlanSetting(setting, text)) {
        PutEntry(buffer, position, *entry);
    }
}

} // namespace

// Checks before writing. On a refusal the reserved bytes stay zero and false travels up through
// WriteChannelEntries to BuildPlanImage, which then returns no image. The other checked channel
// encoders follow the same pattern. The channel must exist, as at() throws otherwise.
bool PlanStore::EncodeStandard(int plan, int channel, size_t position, bool sending) {
    const std::string& text = Record(plan).m_channels.at(channel).Setting(ChannelSetting::Type);
    if (!CheckStandardCompatible(text, sending)) {
        return false;
    }
    PutSetting(m_fileBuffer, position, ChannelSetting::Type, text);
    return true;
}

bool PlanStore::EncodeColourSystem(int plan, int channel, size_t position, bool sending) {
    const std::string& text = Record(plan).m_channels.at(channel).Setting(ChannelSetting::System);
    if (!CheckColourSystemCompatible(text, sending)) {
        return false;
    }
    PutSetting(m_fileBuffer, position, ChannelSetting::System, text);
    return true;
}

// This setting has no compatibility check, hence the unnamed sending flag and no result: once room
// is reserved, the entry cannot stop the image.
void PlanStore::EncodeLnb(int plan, int channel, size_t position, bool) {
    PutSetting(m_fileBuffer, position, ChannelSetting::Lnb,
               Record(plan).m_channels.at(channel).Setting(ChannelSetting::Lnb));
}

void PlanStore::EncodeSpectralInversion(int plan, int channel, size_t position, bool) {
    PutSetting(m_fileBuffer, position, ChannelSetting::SpectralInversion,
               Record(plan).m_channels.at(channel).Setting(ChannelSetting::SpectralInversion));
}

bool PlanStore::EncodeCodeRate(int plan, int channel, size_t position, bool sending) {
    const std::string& text = Record(plan).m_channels.at(channel).Setting(ChannelSetting::CodeRate);
    if (!CheckCodeRateCompatible(text, sending)) {
        return false;
    }
    PutSetting(m_fileBuffer, position, ChannelSetting::CodeRate, text);
    return true;
}

bool PlanStore::EncodeConstellation(int plan, int channel, size_t position, bool sending) {
    const std::string& text =
        Record(plan).m_channels.at(channel).Setting(ChannelSetting::Constellation);
    if (!CheckConstellationCompatible(text, sending)) {
        return false;
    }
    PutSetting(m_fileBuffer, position, ChannelSetting::Constellation, text);
    return true;
}

bool PlanStore::EncodeCarriers(int plan, int channel, size_t position, bool sending) {
    const std::string& text = Record(plan).m_channels.at(channel).Setting(ChannelSetting::Carriers);
    if (!CheckCarriersCompatible(text, sending)) {
        return false;
    }
    PutSetting(m_fileBuffer, position, ChannelSetting::Carriers, text);
    return true;
}

void PlanStore::EncodeGuard(int plan, int channel, size_t position, bool) {
    PutSetting(m_fileBuffer, position, ChannelSetting::Guard,
               Record(plan).m_channels.at(channel).Setting(ChannelSetting::Guard));
}

// Applies the check and encoding of a channel's Type to the header text; false makes
// WritePlanHeader return -1.
bool PlanStore::EncodeHeaderStandard(int plan, size_t position, bool sending) {
    const std::string& text = Record(plan).m_strHeaderType;
    if (!CheckStandardCompatible(text, sending)) {
        return false;
    }
    PutSetting(m_fileBuffer, position, ChannelSetting::Type, text);
    return true;
}

bool PlanStore::EncodeHeaderColourSystem(int plan, size_t position, bool sending) {
    const std::string& text = Record(plan).m_strHeaderSystem;
    if (!CheckColourSystemCompatible(text, sending)) {
        return false;
    }
    PutSetting(m_fileBuffer, position, ChannelSetting::System, text);
    return true;
}

namespace {

// The buffer position of a new entry, or nothing (with a log line) for a text that has no bytes.
std::optional<size_t> ReserveEntry(std::string& buffer, ChannelSetting setting,
                                   std::string_view text) {
    // A trial encoding before any room is made, so a text without bytes leaves the buffer
    // untouched and only its own entry is missing from the image.
    if (!EncodePlanSetting(setting, text)) {
        WriteLog("Channel plan value not written : " + std::string(text));
        return std::nullopt;
    }
    // An offset rather than a pointer is handed out, because later growth can move the buffer. The
    // new bytes are zero until PutEntry fills them.
    const size_t position = buffer.size();
    buffer.resize(position + kPlanEntryBytes);
    return position;
}

} // namespace

// Starts the image afresh: channel count, kind byte, optional Type, System, LNB and bandwidth
// entries, end marker. Empty texts and texts that do not encode are left out; only a refused Type
// or System check gives -1, and the buffer then holds an unfinished header. Otherwise the result
// is the header's length in bytes.
int PlanStore::WritePlanHeader(int index, bool sending, int channelCount) {
    const PlanRecord& record = Record(index);
    m_fileBuffer.clear();
    m_fileBuffer.reserve(kPlanMaxHeaderBytes +
                         static_cast<size_t>(channelCount) * kPlanMaxRecordBytes);
    // Two bytes, low one first: 300 channels (0x012C) give 2C 01. A count above 65535 would lose
    // its upper bits here, so BuildPlanImage refuses it beforehand.
    m_fileBuffer += static_cast<char>(channelCount & 0xFF);
    m_fileBuffer += static_cast<char>((channelCount >> 8) & 0xFF);
    m_fileBuffer += static_cast<char>(KindByte(record.m_strBand, sending));
    if (!record.m_strHeaderType.empty()) {
        const auto at = ReserveEntry(m_fileBuffer, ChannelSetting::Type, record.m_strHeaderType);
        if (at && !EncodeHeaderStandard(index, *at, sending)) {
            return -1;
        }
    }
    if (!record.m_strHeaderSystem.empty()) {
        const auto at =
            ReserveEntry(m_fileBuffer, ChannelSetting::System, record.m_strHeaderSystem);
        if (at && !EncodeHeaderColourSystem(index, *at, sending)) {
            return -1;
        }
    }
    if (!record.m_strHeaderLnb.empty()) {
        const int lnb = HeaderLnbIndex(record.m_strHeaderLnb);
        // A text of the LNB list takes its supply and tone bytes from kHeaderLnbBytes, not from
        // the encoder used for channels: "13V+22KHz LNB" is row 1, bytes {2, 1}. Any other text
        // goes to that encoder and is dropped if it has no bytes there.
        if (lnb >= 0) {
            const auto& bytes = kHeaderLnbBytes[static_cast<size_t>(lnb)];
            const PlanEntry entry = PlanEntry::OfBytes(PlanEntryCode::Lnb, bytes[0], bytes[1]);
            m_fileBuffer.resize(m_fileBuffer.size() + kPlanEntryBytes);
            PutEntry(m_fileBuffer, m_fileBuffer.size() - kPlanEntryBytes, entry);
        } else if (const auto at =
                       ReserveEntry(m_fileBuffer, ChannelSetting::Lnb, record.m_strHeaderLnb)) {
            PutSetting(m_fileBuffer, *at, ChannelSetting::Lnb, record.m_strHeaderLnb);
        }
    }
    if (!record.m_strHeaderBandwidth.empty()) {
        if (const auto at = ReserveEntry(m_fileBuffer, ChannelSetting::Bandwidth,
                                         record.m_strHeaderBandwidth)) {
            PutSetting(m_fileBuffer, *at, ChannelSetting::Bandwidth, record.m_strHeaderBandwidth);
        }
    }
    AppendHeaderEnd(m_fileBuffer);
    return static_cast<int>(m_fileBuffer.size());
}

// Returns a complete image or nothing: one channel with an unusable frequency or a refused check
// gives up the whole plan. The result is a copy of m_fileBuffer, which keeps its bytes until the
// next header is written.
std::optional<std::string> PlanStore::BuildPlanImage(int index, bool sending) {
    const PlanRecord& record = Record(index);
    if (record.m_channels.size() > kPlanMaxChannels) {
        ReportUnwritable("Channel plan has more than 65535 channels and cannot be written");
        return std::nullopt;
    }
    const int channelCount = record.ChannelCount();
    // Has to run before the channel loop, since it clears the buffer that the loop appends to.
    if (WritePlanHeader(index, sending, channelCount) < 0) {
        return std::nullopt;
    }
    const bool ter = record.m_strBand == "TER";
    for (int j = 0; j < channelCount; ++j) {
        const PlanChannel& channel = record.m_channels[static_cast<size_t>(j)];
        const std::optional<uint32_t> video = VideoKhzOf(channel.video);
        // Only a TER plan reads the centre text; for other bands the video frequency is written
        // twice, so the record keeps both fields.
        const std::optional<uint32_t> centre = ter ? CentreKhzOf(channel.centre) : video;
        if (!video || !centre) {
            ReportUnwritable("Channel frequency cannot be written : " + channel.label);
            return std::nullopt;
        }
        if (ter && !CheckTerrestrialFrequency(channel.video, *video, sending)) {
            return std::nullopt;
        }
        m_fileBuffer += EncodeChannelName(channel.label);
        AppendU32(m_fileBuffer, *video);
        AppendU32(m_fileBuffer, *centre);
        if (!WriteChannelEntries(index, j, sending)) {
            return std::nullopt;
        }
        AppendHeaderEnd(m_fileBuffer);
        AppendHeaderEnd(m_fileBuffer);
    }
    return m_fileBuffer;
}

// Appends the channel's entries in the order RecordEntryOrder gives. Empty settings and texts
// without bytes are skipped, so records differ in length. The first refused check returns false
// and leaves the later settings unwritten.
bool PlanStore::WriteChannelEntries(int plan, int channel, bool sending) {
    const PlanChannel& values = Record(plan).m_channels[static_cast<size_t>(channel)];
    for (const ChannelSetting setting : RecordEntryOrder()) {
        const std::string& text = values.Setting(setting);
        if (text.empty()) {
            continue;
        }
        const std::optional<size_t> at = ReserveEntry(m_fileBuffer, setting, text);
        if (!at) {
            continue;
        }
        bool accepted = true;
        switch (setting) {
        case ChannelSetting::Type:
            accepted = EncodeStandard(plan, channel, *at, sending);
            break;
        case ChannelSetting::System:
            accepted = EncodeColourSystem(plan, channel, *at, sending);
            break;
        case ChannelSetting::Lnb:
            EncodeLnb(plan, channel, *at, sending);
            break;
        case ChannelSetting::SpectralInversion:
            EncodeSpectralInversion(plan, channel, *at, sending);
            break;
        case ChannelSetting::CodeRate:
            accepted = EncodeCodeRate(plan, channel, *at, sending);
            break;
        case ChannelSetting::Constellation:
            accepted = EncodeConstellation(plan, channel, *at, sending);
            break;
        case ChannelSetting::Carriers:
            accepted = EncodeCarriers(plan, channel, *at, sending);
            break;
        case ChannelSetting::Guard:
            EncodeGuard(plan, channel, *at, sending);
            break;
        default:
            PutSetting(m_fileBuffer, *at, setting, text);
            break;
        }
        if (!accepted) {
            return false;
        }
    }
    return true;
}
