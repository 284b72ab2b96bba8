#include "resources/ResourceJob.h"

#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"

std::string ResourceText(TextId id) {
    return LanguageText(id);
}

void ShowResourceError(const std::string& text) {
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

void ShowResourceInformation(const std::string& text) {
    Prompts().ShowMessage(text, LanguageText(TextId::Information), BoxKind::Information,
                          BoxButtons::Ok);
}

void ShowEquipmentFailure(TextId id) {
    ShowResourceError(g_pEquipmentInfo->Identity().name + " " + LanguageText(id));
}
