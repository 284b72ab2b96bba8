#pragma once
// The satellite pane of the certificate window: the measurement pane of the satellite file and
// its names panel; colours by the measurement alone.
#include "ui/reports/NimboPane.h"

class SatTypeNames;

class CVM3NimboSatDlg : public NimboPane {
    Q_OBJECT
public:
    CVM3NimboSatDlg(const NimboDataSet& set, SatTypeNames* namesPanel, QWidget* parent);
};
