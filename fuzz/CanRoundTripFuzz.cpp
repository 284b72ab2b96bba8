// The .CAN reader against the plan writer. Whatever bytes a plan file holds, a plan the reader
// takes in is written out so that reading that image back and writing it again gives the same
// bytes: what the writer writes, the reader reads whole. (The first write may drop what the
// writer cannot express, with a log line: a value outside its vocabulary.) Frequencies are shown
// in MHz through a float, as the instrument's program does, which holds every kHz value exactly
// up to 2^24 kHz, above every band the instruments tune; plans beyond it are not compared.
#include "FuzzInput.h"
#include "core/DayLog.h"
#include "plans/PlanFileCodec.h"
#include "plans/PlanStore.h"

#include <algorithm>
#include <optional>

namespace {

// The image the writer makes of the record, or nothing when it refuses one of its values.
std::optional<std::string> Written(const PlanRecord& record) {
    PlanStore store;
    const int index = store.NewPlan();
    store.Record(index) = record;
    return store.BuildPlanImage(index, false);
}

constexpr uint32_t kFloatExactKhz = 1u << 24;

bool Below(const std::optional<uint32_t>& khz) {
    return !khz || *khz < kFloatExactKhz;
}

bool ShownExactly(const PlanRecord& record) {
    if (!Below(BandwidthKhzOf(record.m_strHeaderBandwidth)))
        return false;
    return std::all_of(record.m_channels.begin(), record.m_channels.end(),
                       [](const PlanChannel& c) {
                           return Below(VideoKhzOf(c.video)) && Below(CentreKhzOf(c.centre)) &&
                                  Below(BandwidthKhzOf(c.Setting(ChannelSetting::Bandwidth)));
                       });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bLogEnabled = false;
    PlanRecord read;
    if (DecodePlanImage(FuzzText(data, size), read) != PlanImageStatus::Read ||
        read.m_strBand.empty())
        return 0;
    const std::optional<std::string> image = Written(read);
    if (!image)
        return 0;
    PlanRecord readBack;
    FuzzCheck(DecodePlanImage(*image, readBack) == PlanImageStatus::Read,
              "the reader refuses what the writer wrote");
    FuzzCheck(readBack.ChannelCount() == read.ChannelCount() &&
                  readBack.m_nChannelCount == read.ChannelCount(),
              "the written image holds another number of channels");
    if (ShownExactly(readBack))
        FuzzCheck(Written(readBack) == image, "an image read back is written differently");
    return 0;
}
