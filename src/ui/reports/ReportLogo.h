#pragma once
// The user's logo for the report windows, scaled by the logo settings; an empty label when no
// logo is set or it does not load.
#include <QLabel>

QLabel* ScaledLogoLabel(QWidget* parent);
