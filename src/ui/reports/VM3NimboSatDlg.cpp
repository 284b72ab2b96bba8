/*
 * Builds the satellite pane's file view, then passes the test point names in index order to the
 * names panel, placed level with the table's top.
 */
#include "ui/reports/VM3NimboSatDlg.h"

#include "ui/reports/SatTypeNames.h"

CVM3NimboSatDlg::CVM3NimboSatDlg(const NimboDataSet& set, SatTypeNames* namesPanel, QWidget* parent)
    : NimboPane(NimboPaneSide::Satellite, set, namesPanel, parent) {
    setObjectName("satellitePane");
    BuildFileView();
    std::vector<std::string> names;
    for (int t = 0; t < set.TestPointCount(); ++t) {
        names.push_back(set.TestPointName(t));
    }
    namesPanel->ShowNames(names, QPoint(0, kNimboTableTop));
}
