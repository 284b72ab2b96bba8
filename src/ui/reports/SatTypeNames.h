#pragma once
// The panel beside the satellite pane: the "Block" check box and the names of the test points.
#include "ui/reports/NimboSidePanel.h"

class SatTypeNames : public NimboSidePanel {
    Q_OBJECT
public:
    explicit SatTypeNames(QWidget* parent) : NimboSidePanel(parent) {
        setObjectName("satNamesPanel");
    }
};
