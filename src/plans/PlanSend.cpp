/*
 * Sends plans one after another over the serial link. SendPlans waits for XON once and then hands
 * each plan to SendOne, which checks the name, has the store write a temporary image, shortens the
 * name for the instrument and calls UploadPlanFile. That announces the file with a header and
 * sends it block by block, each with its own checksum. The first false on this path ends the run.
 */
#include "plans/PlanSend.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/TextCodec.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "core/WholeFileRead.h"
#include "link/EquipmentCommands.h"
#include "plans/PlanFileCodec.h"
#include "plans/PlanMessages.h"
#include "plans/PlanRows.h"
#include "plans/PlanStore.h"
#include "update/BlockFraming.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

namespace {

std::string Trimmed(const std::string& text) {
    return std::string(TrimWhitespace(text));
}

// The longest instrument name of the connected family; nothing for an unknown family.
std::optional<size_t> LongestName(int familyId) {
    if (familyId == 10 || familyId == 20) {
        return 12;
    }
    if (familyId == 60) {
        return 8;
    }
    // Without a known limit the caller refuses the name, so a new family has to be added here
    // before plans can be sent to it.
    return std::nullopt;
}

bool RefusePlan(const std::string& name) {
    AppendPlanEditorMessage(LanguageText(TextId::SendingFailedColon) + name + ".CAN\n");
    WriteLog("Channel Plan sending failed : " + name + ".CAN");
    return false;
}

bool NameFitsTheInstrument(const std::string& instrumentName) {
    const int familyId = g_pEquipmentInfo->Identity().familyId;
    const std::optional<size_t> longest = LongestName(familyId);
    if (!longest) {
        WriteLog("Invalid Equipment family type");
        return false;
    }
    // Counted as the instrument counts: one byte per character on the wire.
    if (Utf8ToCp1252(instrumentName).size() <= *longest) {
        return true;
    }
    // The flag tells just two limits apart, 8 and 12; a third limit would need texts of its own
    // here.
    const bool eight = *longest == 8;
    WriteLog(eight ? "Plan name too long(Max. is 8 characters"
                   : "Plan name too long(Max. is 12 characters");
    Prompts().ShowMessage(
        LanguageText(eight ? TextId::PlanNameTooLong8 : TextId::PlanNameTooLong12),
        LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    return false;
}

bool SendOne(PlanStore& store, const PlanToSend& plan) {
    const std::string code = PlanFolderCode(plan.band, plan.tag);
    const std::string name = Trimmed(plan.name);
    // A control character would end the announcement early and start another command.
    if (HasControlCharacter(name)) {
        WriteLog("Plan name refused for the equipment : " + name);
        return RefusePlan(name);
    }
    // The name is checked before the image is written, so a refused name leaves no new file
    // behind.
    if (!store.WriteSendImage(plan.record)) {
        return RefusePlan(name);
    }
    // The shortened name goes on the wire, while messages and log lines keep the full name of the
    // row.
    const std::string instrumentName = InstrumentPlanName(name);
    if (!NameFitsTheInstrument(instrumentName) ||
        !UploadPlanFile(code, instrumentName, PlanStore::SendImagePath())) {
        return false;
    }
    AppendPlanEditorMessage(LanguageText(TextId::SentColon) + name + ".CAN\n");
    WriteLog("Successfully sent the Plan : " + name + ".CAN");
    PlanProgressPosition(0);
    // A temporary file that cannot be removed does not turn a plan already sent into a failure.
    std::error_code ignored;
    std::filesystem::remove(PlanStore::SendImagePath(), ignored);
    return true;
}

} // namespace

std::string InstrumentPlanName(const std::string& name) {
    const std::string trimmed = Trimmed(name);
    size_t start = 0;
    // ".abc.def" has an empty first part and gives "abc"; "...x" has three empty parts and gives
    // an empty name, since the fourth is not looked at.
    for (int part = 0; part < 3 && start <= trimmed.size(); ++part) {
        const size_t dot = trimmed.find('.', start);
        // Without a further point `dot` is npos; the huge length is then cut by substr to the rest
        // of the text.
        const std::string piece = Trimmed(trimmed.substr(start, dot - start));
        if (!piece.empty()) {
            return piece;
        }
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return std::string();
}

bool UploadPlanFile(const std::string& folderCode, const std::string& name,
                    const std::string& path) {
    const WholeFileRead file = ReadWholeFile(path, kPlanMaxFileBytes);
    if (!file.failure.empty()) {
        WriteLog("File not found : " + path);
        TellUnreadFile(path, file.failure);
        return false;
    }
    const std::string& bytes = file.bytes;
    PlanProgressRange(static_cast<int>(bytes.size() / kNormalBlockSize));
    ReopenSerialPort();
    // The header carries size, folder code and name, and no block may follow until it is
    // acknowledged.
    if (SendCommandLine(NormalModeHeader(bytes.size(), folderCode, name)) != "ACK") {
        return false;
    }
    PlanProgressPosition(1);
    bool sent = false;
    for (size_t offset = 0; offset < bytes.size(); offset += kNormalBlockSize) {
        const size_t count = std::min(kNormalBlockSize, bytes.size() - offset);
        std::array<unsigned char, kFixedBlockSize> block{}; // the filler after a short block is 0
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, block.begin());
        // The checksum comes directly after the data, also in a short last block, and covers the
        // data alone, not the filler.
        block[count] = BlockChecksum(std::span<const uint8_t>(block.data(), count));
        sent = SendFixedBlock(block);
        if (!sent) {
            return false;
        }
        // Position 1 belongs to the header, so the block at offset 0 moves the bar to 2 and the
        // next one to 3.
        PlanProgressPosition(static_cast<int>(offset / kNormalBlockSize) + 2);
    }
    // Still false for an empty file, whose loop sent no block.
    return sent;
}

bool SendPlans(PlanStore& store, std::vector<PlanToSend> plans,
               const std::function<void(size_t index)>& onPlan) {
    ReopenSerialPort();
    if (WaitForXon(0) != "XON") {
        WriteLog("XON not received from the Equipment before sending Channel Plan");
        return false;
    }
    for (size_t index = 0; index < plans.size(); ++index) {
        if (onPlan) {
            onPlan(index);
        }
        if (!SendOne(store, plans[index])) {
            return false;
        }
    }
    return true;
}
