// A maximum datalogger file (255 channels, 20 kinds, 255 test points) written as the All PDF
// (8,192 pages), the All CSV and the XML report, and as all three at once (Generate with every
// format), each run in a process of its own so that its peak memory is its own, against bare
// programs that draw the same pages, format the same values or write the same elements.
#include "../RegulatorySamples.h"
#include "ChildMeasure.h"
#include "reports/BrantixReports.h"
#include "reports/CertificateInfo.h"
#include "reports/VM3NimboReports.h"
#include "support/DataloggerFileBuilder.h"
#include "support/TestFolders.h"

#include <hpdf.h>

#include "core/TextCodec.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kChannels = 255, kKinds = 20, kTestPoints = 255;

std::string Tenths(int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value / 10.0);
    return buffer;
}

// The same page count, lines and texts as the All PDF, straight through libharu.
bool BarePdf(const std::string& path) {
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Font helvetica = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
    const size_t rows = kChannels * kKinds;
    for (size_t p = 0; p < kTestPoints / 4 + 1; ++p) {
        for (size_t q = 0; q < rows / 40 + (rows % 40 ? 1 : 0); ++q) {
            HPDF_Page page = HPDF_AddPage(pdf);
            HPDF_Page_SetWidth(page, 595);
            HPDF_Page_SetHeight(page, 842);
            HPDF_Page_SetLineWidth(page, 0.5);
            for (int k = 0; k < 40 + 7 + 10; ++k) {
                HPDF_Page_MoveTo(page, 40, 762 - 15.0f * (k % 47));
                HPDF_Page_LineTo(page, 500, 762 - 15.0f * (k % 47));
                HPDF_Page_Stroke(page);
            }
            HPDF_Page_SetFontAndSize(page, helvetica, 8);
            for (int r = 0; r < 40 + 3; ++r) {
                for (int column = 0; column < 9; ++column) {
                    const std::string text = Tenths(static_cast<int>(p * 7 + q * 3 + r + column));
                    HPDF_Page_BeginText(page);
                    HPDF_Page_TextOut(page, 43 + 50.0f * column, 800 - 15.0f * r, text.c_str());
                    HPDF_Page_EndText(page);
                }
            }
        }
    }
    const bool saved = HPDF_SaveToFile(pdf, path.c_str()) == HPDF_OK;
    HPDF_Free(pdf);
    return saved;
}

// The same values formatted into one buffer and written at once.
bool BareCsv(const std::string& path) {
    std::string text;
    for (size_t row = 0; row < kChannels * kKinds; ++row) {
        text += "DVB-T/H,CH,LEVEL,";
        for (size_t t = 0; t < kTestPoints; ++t) {
            text += Tenths(static_cast<int>(row + t)) + ",";
        }
        text += "\n";
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The same elements and values as the XML report, each line made and written as UTF-16LE.
bool BareXml(const std::string& path) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        return false;
    }
    std::string text = "<?xml version=\"1.0\"?>\n<Reports>\n";
    const auto put = [&text, out](bool force) {
        if (force || text.size() > (1 << 20)) {
            const std::string bytes = Utf16LeToBytes(Utf8ToUtf16(text));
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            text.clear();
        }
    };
    std::fwrite("\xFF\xFE", 1, 2, out);
    for (size_t c = 0; c < kChannels; ++c) {
        text +=
            "\t<Channels>\n\t\t<Name>CH</Name>\n\t\t<FREQ>474.00</FREQ>\n\t\t<Type>Cofdm</Type>\n";
        for (size_t i = 0; i < kKinds; ++i) {
            text += "\t\t<Measure>\n\t\t\t<Name>LEVEL</Name>\n\t\t\t<Units>dBuV</Units>\n";
            for (size_t t = 0; t < kTestPoints; ++t) {
                const std::string name = "TP" + std::to_string(t + 1);
                text += "\t\t\t<" + name + ">\n\t\t\t\t<![CDATA[ " +
                        Tenths(static_cast<int>(c + i + t)) + " ]]>\n\t\t\t</" + name + ">\n";
            }
            text += "\t\t</Measure>\n";
            put(false);
        }
        text += "\t</Channels>\n";
    }
    text += "</Reports>\n";
    put(true);
    return std::fclose(out) == 0;
}

// The regulatory reports and the certificate of the same file, one after the other.
bool EveryOtherKind(const std::string& folder) {
    CTdtReports regulatory;
    if (!regulatory.ParseDataloggerFile(folder, "max.dl") ||
        ValidateGridInput(regulatory, StandardChoices(126), false) != 0) {
        return false;
    }
    regulatory.m_strBroadcastName.assign(kChannels, "Emisora");
    const int in = regulatory.m_nInputPoint, out = regulatory.m_nOutputPoint;
    CVM3NimboReports certificate;
    if (regulatory.WriteTdtTerrestrialPdf(out, in, folder + "/tdt.pdf") != 0 ||
        regulatory.WriteIctTerrestrialPdf(folder + "/ict.pdf", out, in) != 0 ||
        regulatory.WriteFenitelTerrestrialXml(folder + "/fenitel.xml") != 0 ||
        !certificate.ParseDataloggerFile(folder, "max.dl")) {
        return false;
    }
    certificate.m_TerSet = certificate.ParsedSet();
    const std::vector<std::string>& services = NimboServiceNames();
    for (size_t c = 0; c + 1 < services.size(); ++c) {
        certificate.m_strService[c] = services[c + 1];
    }
    certificate.m_nFlatCount = static_cast<int>(kTestPoints);
    certificate.m_strFlatType[0] = LanguageText(TextId::NimboOffAir);
    certificate.m_strFlatType[1] = LanguageText(TextId::NimboLaunch);
    for (size_t r = 2; r < 27; ++r) {
        certificate.m_strFlatType[r] = LanguageText(TextId::NimboResidential);
    }
    certificate.m_nResidentialCount = 25;
    certificate.m_nOffAirRow = 0;
    certificate.m_nLaunchRow = 1;
    return certificate.WriteCertificatePdf(folder + "/certificate.pdf") == 0;
}

void Report(const char* what, const Run& ours, const Run& bare) {
    std::printf("%-14s %9.0f ms (bare %9.0f ms)  time ratio %5.2f (reference >= 0.5)  "
                "peak %6.1f MB (bare %6.1f MB, %+6.1f MB; reference <= +100)  %s\n",
                what, ours.ms, bare.ms, bare.ms / ours.ms, ours.peakMb, bare.peakMb,
                ours.peakMb - bare.peakMb, ours.ok && bare.ok ? "ok" : "FAILED");
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmora3-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    g_strUserFolder = folder.string();
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    CopyShippedConfig();
    std::filesystem::copy_file(std::string(VELMORA3_SOURCE_DIR) +
                                   "/data/template/ConfigFiles/Nimbo_Config.xml",
                               NimboCertificatePath());
    std::vector<uint8_t> kinds;
    for (size_t i = 0; i < kKinds; ++i) {
        kinds.push_back(static_cast<uint8_t>(i % 14));
    }
    {
        std::ofstream out(folder / "max.dl", std::ios::binary);
        out << DataloggerFileBytes(UniformDataloggerFile(kChannels, kinds, kTestPoints, 23));
    }
    const auto parsed = [&folder](auto write) {
        return [&folder, write] {
            CBrantixReports report;
            return report.Load(folder.string(), "max.dl") && write(report);
        };
    };
    const Run pdf = Measure(parsed([&folder](CBrantixReports& report) {
        return report.WriteAllMeasurementPdf("max.dl", (folder / "all.pdf").string()) == 0;
    }));
    const Run barePdf = Measure([&folder] { return BarePdf((folder / "bare.pdf").string()); });
    const Run csv = Measure(parsed([&folder](CBrantixReports& report) {
        return report.ExportListSeparated("max.dl", (folder / "all.csv").string()) == 0;
    }));
    const Run bareCsv = Measure([&folder] { return BareCsv((folder / "bare.csv").string()); });
    const Run xml = Measure(parsed([&folder](CBrantixReports& report) {
        return report.WriteXmlReport("max.dl", (folder / "all.xml").string()) == 0;
    }));
    const Run bareXml = Measure([&folder] { return BareXml((folder / "bare.xml").string()); });
    const Run every = Measure(parsed([&folder](CBrantixReports& report) {
        return report.ExportListSeparated("max.dl", (folder / "every.csv").string()) == 0 &&
               report.WriteAllMeasurementPdf("max.dl", (folder / "every.pdf").string()) == 0 &&
               report.WriteXmlReport("max.dl", (folder / "every.xml").string()) == 0;
    }));
    const Run others = Measure([&folder] { return EveryOtherKind(folder.string()); });
    Report("parse+All PDF", pdf, barePdf);
    Report("parse+All CSV", csv, bareCsv);
    Report("parse+XML", xml, bareXml);
    std::printf("%-14s %9.0f ms  peak %6.1f MB (reference <= 400)  %s\n", "parse+all three",
                every.ms, every.peakMb, every.ok ? "ok" : "FAILED");
    std::printf("%-14s %9.0f ms  peak %6.1f MB (reference <= 400)  %s\n",
                "TDT+ICT+FENITEL+certificate", others.ms, others.peakMb,
                others.ok ? "ok" : "FAILED");
    std::printf("XML report %.1f MB, bare XML %.1f MB, All PDF %.1f MB\n",
                std::filesystem::file_size(folder / "all.xml") / 1048576.0,
                std::filesystem::file_size(folder / "bare.xml") / 1048576.0,
                std::filesystem::file_size(folder / "all.pdf") / 1048576.0);
    std::filesystem::remove_all(folder);
    return pdf.ok && barePdf.ok && csv.ok && bareCsv.ok && xml.ok && bareXml.ok && every.ok &&
                   others.ok && every.peakMb <= 400 && others.peakMb <= 400
               ? 0
               : 1;
}
