#pragma once
// The installation certificate: the terrestrial and satellite files of one installation with
// the services, flat types, offsets and information rows chosen in the certificate window,
// written as a one-page PDF on which every value outside the limits stands on an orange box.
#include "reports/GenericReports.h"
#include "reports/NimboDataSet.h"
#include "reports/NimboRules.h"
#include "reports/PdfDocument.h"

#include <array>
#include <string>
#include <vector>

inline constexpr int kNimboRows = 255;

class CVM3NimboReports : public CGenericReports {
public:
    // Reads the limits of ConfigFiles/Nimbo_Config.xml.
    CVM3NimboReports();

    uint8_t m_bFlatsFromTerrestrial = 0;
    int m_nFlatCount = 0;
    int m_nResidentialCount = 0;
    int m_nOffAirRow = -1;
    int m_nLaunchRow = -1;
    NimboLimits m_limits;
    std::string m_strTerOffAirOffset, m_strTerLaunchOffset;
    std::string m_strSatOffAirOffset, m_strSatLaunchOffset;
    std::array<std::string, kMaxDataloggerChannels> m_strService;
    std::array<std::string, 11> m_strInfo;
    std::vector<std::string> m_strServiceName = NimboServiceNames();
    std::array<std::string, kNimboRows> m_strFlatType;
    NimboDataSet m_TerSet;
    std::vector<int> m_nTerRowOrder = IdentityRowOrder();
    NimboDataSet m_SatSet;
    std::vector<int> m_nSatRowOrder = IdentityRowOrder();

    // The file parsed last, as a data set that shares the parser's store.
    NimboDataSet ParsedSet() const { return NimboDataSet(m_store); }

    // 0 when written; -1 when no document could be made; else the libharu or file error (the
    // old file is then kept).
    int WriteCertificatePdf(const std::string& path);

    // Layout tests: keep what the next certificate draws.
    void RecordPdfDrawings(bool on) { m_recordDrawings = on; }
    const std::vector<PdfDrawing>& LastPdfDrawings() const { return m_lastDrawings; }

    static std::vector<int> IdentityRowOrder();

private:
    struct Place; // where one column writes and boxes
    bool m_recordDrawings = false;
    bool m_flatNamesWritten = false;
    std::vector<PdfDrawing> m_lastDrawings;

    void DrawTerrestrialColumns(PdfDocument& pdf);
    void DrawTerrestrialColumn(PdfDocument& pdf, int j, int c);
    void DrawSatelliteColumns(PdfDocument& pdf);
    void DrawSatelliteColumn(PdfDocument& pdf, float x, int c);
    void DrawPointValues(PdfDocument& pdf, const Place& place, int row, float y) const;
    void DrawResidentialValues(PdfDocument& pdf, const Place& place);
    std::string FlatName(int row) const;
};

// The fixed parts of the page: the rules, the signal records and the headings of the levels,
// the residential rows and the engineer's completion block. residentialRows: N.
void DrawNimboCertificateFrame(PdfDocument& pdf, const std::array<std::string, 11>& info,
                               int residentialRows);
// A filled cell outlined in black, 0.5 wide.
void DrawNimboCell(PdfDocument& pdf, float x, float y, float width, float height, float red,
                   float green, float blue);
// The orange box under a value outside its limits.
void DrawShadedBox(PdfDocument& pdf, float x1, float y1, float x2, float y2);
