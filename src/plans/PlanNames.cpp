/*
 * Scans a plan name for characters that have no Windows-1252 byte and, when it finds some, puts
 * one text into both the message window and the error box.
 */
#include "plans/PlanNames.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/TextCodec.h"
#include "core/UserPrompts.h"
#include "plans/PlanMessages.h"

bool PlanNameFits(const std::string& name) {
    const std::vector<std::string> outside = CharactersOutsideCp1252(name);
    if (outside.empty())
        return true;
    const std::string text =
        LanguageText(TextId::CharactersCannotBeStored) + CharacterList(outside);
    WriteLog("Plan name refused for characters outside Windows-1252 : " + name);
    AppendPlanEditorMessage(text + "\n");
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    return false;
}
