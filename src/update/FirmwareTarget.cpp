/*
 * Guards a firmware transfer by asking the instrument on the port for its name and comparing it
 * with the detected one. The query text comes from the catalog entry of the detected name. The
 * answer is then sorted in a fixed order: link failure, the expected instrument, another
 * instrument. Only the last one shows a box.
 */
#include "update/FirmwareTarget.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/UserPrompts.h"
#include "link/EquipmentCatalog.h"
#include "link/EquipmentId.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kDefaultNameQuery = "*?MN";

// The name query of the detected instrument's Equipment.xml entry.
std::string NameQueryFor(const std::string& name, const std::vector<EquipmentEntry>& entries) {
    // The default query serves both a name without an entry and an entry whose command is empty.
    const auto entry = std::ranges::find(entries, name, &EquipmentEntry::name);
    return entry == entries.end() || entry->command.empty() ? kDefaultNameQuery : entry->command;
}

// These texts stand for a failed exchange, not a name. They are tested before the name comparison,
// or a broken link would be shown to the user as a different instrument.
bool IsHandshakeFailure(const std::string& answer) {
    return answer == "PROTXON" || answer == "PROTXFF" || answer == "NAK";
}

// The answer is the instrument's: a garbled one is shown with its invisible bytes written out.
void ShowOtherInstrument(const EquipmentIdentity& detected, const std::string& rawAnswer) {
    const std::string answer = VisibleText(rawAnswer);
    WriteLog("Firmware not sent: the equipment at port " + detected.port + " answers " + answer +
             ", the equipment detected is " + detected.name);
    Prompts().ShowMessage(
        "The equipment at port " + detected.port +
            " is not the one detected: nothing was sent.\nDetected: " + detected.name +
            "\nAnswering now: " + (answer.empty() ? "(no readable name)" : answer),
        LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

bool IsDetectedInstrument(const EquipmentIdentity& detected, const std::string& answer,
                          const std::vector<EquipmentEntry>& entries) {
    // The detected name is enough by itself. Another name passes only through an entry with that
    // name, the boot flag "True" and the detected model id; a model id of -1 matches no entry.
    if (answer == detected.name)
        return true;
    return detected.modelId != -1 && std::ranges::any_of(entries, [&](const EquipmentEntry& entry) {
               return entry.bootFlag == "True" && entry.name == answer &&
                      ModelIdFromHex(entry.id) == detected.modelId;
           });
}

} // namespace

int ConfirmFirmwareTarget(IUpdateLink& link) {
    const EquipmentIdentity detected = g_pEquipmentInfo->Identity();
    if (detected.name.empty())
        return kUpdateOk;
    const std::vector<EquipmentEntry> entries = ReadEquipmentEntries();
    const std::string answer = link.QueryName(NameQueryFor(detected.name, entries));
    if (IsHandshakeFailure(answer)) {
        WriteLog("Firmware not sent: the name of the equipment could not be read");
        return MapLinkResult(answer);
    }
    if (IsDetectedInstrument(detected, answer, entries))
        return kUpdateOk;
    ShowOtherInstrument(detected, answer);
    return kUpdateOtherInstrument;
}
