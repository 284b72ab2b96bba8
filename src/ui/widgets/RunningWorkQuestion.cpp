/*
 * Asks a yes-or-no question through the program's prompts; any answer other than Yes counts as
 * staying.
 */
#include "ui/widgets/RunningWorkQuestion.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"

bool UserExitsDespiteRunningWork() {
    return Prompts().ShowMessage(LanguageText(TextId::DownloadRunningExitAnyway),
                                 LanguageText(TextId::Information), BoxKind::Question,
                                 BoxButtons::YesNo) == BoxAnswer::Yes;
}
