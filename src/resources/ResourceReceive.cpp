// The frame receive of the receive road: the link's one receive frame in the road's words. The
// length comes from the size the instrument listed; plans and text receives take the frame's.
#include "resources/EquipmentToPcJob.h"

#include "core/DayLog.h"
#include "link/FileReceive.h"
#include "link/LinkTiming.h"
#include "resources/ResourceStore.h"

#include <algorithm>

namespace {

FileFrameWording ResourceFrameWording() {
    FileFrameWording words = EquipmentToPcFrameWording();
    words.stopped = "Abort";
    words.beforeStoreLine = "Path is : " + StoreRoot();
    return words;
}

} // namespace

// Builds one frame request and hands it to ReceiveFileFrame; only the target path, the source of
// the length and the progress reports differ by kind.
std::string ResReceiveFile(IResourceView& view, int64_t expectedSize, const std::string& command,
                           const std::string& model, const std::string& tag,
                           const std::string& kind, const FrameContentCheck& reader,
                           std::string* refusal) {
    // The text after the first six characters, used for the log line alone; the size test keeps
    // substr from throwing on a shorter command.
    const std::string name = command.size() > 6 ? command.substr(6) : std::string();
    WriteLog("File name to be stored in equipment is : " + name);
    if (!PauseMs(CurrentLinkTiming().receiveStartPauseMs))
        return "Abort";
    const bool plan = EqualsNoCase(kind, "Sat") || EqualsNoCase(kind, "Ter");
    const bool lengthFromFrame = plan || command.find("CV") != std::string::npos;
    FileFrameRequest request{.command = command,
                             .targetPath = ReceivedFilePath(StoreRoot(), model, kind, tag, command),
                             .wording = ResourceFrameWording(),
                             .contentCheck = reader,
                             .refusal = refusal};
    if (plan)
        request.lengthLimit = kPlanBufferBytes;
    // A negative listed size becomes 0; cast directly, -1 would turn into the largest 64-bit
    // length.
    if (!lengthFromFrame)
        request.knownLength = static_cast<uint64_t>(std::max<int64_t>(expectedSize, 0));
    // The frame's size is first known at the first report, so the range is set there, once. The
    // callback holds references to this local and to the view, so it must not outlive this call. A
    // 5000-byte frame gets the range 5100.
    bool rangeSet = false;
    request.progress = [&view, &rangeSet](uint64_t received, uint64_t frameBytes) {
        if (!rangeSet)
            view.SetProgressRange(ProgressValue(frameBytes + 100));
        rangeSet = true;
        view.SetProgress(ProgressValue(received));
    };
    return ReceiveFileFrame(request);
}
