/*
 * Converts a language text, read as UTF-8, to a QString.
 */
#include "ui/widgets/UiText.h"

#include "core/EquipmentInfo.h"

QString UiText(TextId id) {
    return QString::fromStdString(LanguageText(id));
}
