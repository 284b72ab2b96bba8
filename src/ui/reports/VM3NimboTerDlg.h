#pragma once
// The terrestrial pane of the certificate window: the measurement pane with a service drop-down
// under each measurement drop-down (a service goes to one channel only), and its flat panel.
// Without a terrestrial file it shows only the flat panel's flat-type drop-downs.
#include "ui/reports/NimboPane.h"

class BoxModel;
class BoxTable;
class VM3FlatType;

class CVM3NimboTerDlg : public NimboPane {
    Q_OBJECT
public:
    // flatRows: the rows of flat-type drop-downs when there is no file (the satellite flats).
    CVM3NimboTerDlg(const NimboDataSet& set, VM3FlatType* flatPanel, bool hasFile, int flatRows,
                    QWidget* parent);

    bool HasFile() const { return m_hasFile; }
    // The rows of the pane: its file's test points, or the flat rows without a file.
    int RowCount() const { return m_rows; }
    // The service drop-downs: one row, a box under each measurement drop-down; none without a file.
    BoxModel* Services() const { return m_services; }
    BoxTable* ServiceTable() const { return m_serviceTable; }
    VM3FlatType* FlatPanel() const { return m_flatPanel; }
    void OnServiceChanged(int c);

protected:
    QString ServiceOf(int c) const override;

private:
    VM3FlatType* m_flatPanel;
    bool m_hasFile;
    int m_rows;
    BoxModel* m_services = nullptr;
    BoxTable* m_serviceTable = nullptr;

    void CreateServiceSelectors();
};
