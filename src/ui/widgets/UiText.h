#pragma once
// The language texts as windows show them.
#include "core/TextIds.h"

#include <QString>

QString UiText(TextId id);
