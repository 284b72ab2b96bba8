/*
 * Runs a whole package update against the simulated instrument, from INI.xml and the description
 * through the script to the image records, the file transfers and the result code. The fixture
 * writes the package to disk and Update() runs it from there, so a test starts the instrument and
 * writes the package before it calls Update(). The expected records come from the same image
 * strings that went into the package, so both sides stay in step when an image changes size.
 */
#include "update/EquipmentUpdate.h"
#include "update/ImageFiles.h"
#include "update/ProInterpreter.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

namespace {

// Cuts each line at its first CR; without one, find gives npos and substr keeps the whole line.
std::vector<std::string> RecordLines(const std::string& image) {
    std::vector<std::string> lines;
    std::istringstream stream(image);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line.substr(0, line.find('\r')));
    return lines;
}

} // namespace

class EndToEnd : public UpdateTestFixture {
protected:
    void WritePackage() {
        WriteText(g_strProgramFolder + "/INI.xml",
                  "<?xml version=\"1.0\"?>\n<INI>\n"
                  "\t<Model><Name>TV-VARDEX-HD</Name><ID>3C</ID></Model>\n"
                  "\t<Model><Name>TV-VARDEX-II</Name><ID>1A</ID></Model>\n</INI>\n");
        // The first section names hd.pro, which the package lacks, so a run that took the wrong
        // section could not end in 9.
        WritePackageFile("Package.INI", "NAME=TV-VARDEX-HD\r\nID=3C\r\nPATCHFILE=hd.pro\r\n"
                                        "MODEL END\r\n"
                                        "NAME=TV-VARDEX-II\r\nID=1A\r\nBAUD=115200\r\n"
                                        "PATCHFILE=Update II.PRO\r\nMODEL END\r\n");
        // Several names differ in case from the files written below, such as FPGA.HEX and
        // fpga.hex, so the run also depends on lookup without regard to case.
        WritePackageFile("update ii.pro", "# firmware of the main board\r\n"
                                          "LOG YES\r\n"
                                          "TEST *8613&\r\n"
                                          "SEND *UPDATE\r\n"
                                          "SENDMOTO main.s19 *UM\r\n"
                                          "SENDHEX FPGA.HEX *UF\r\n"
                                          "SENDRESOURCE logo.bmp 06\r\n"
                                          "GETRESOURCE report.txt 0A\r\n"
                                          "SEND *RESTART\r\n");
        WritePackageFile("main.s19", m_motorola);
        WritePackageFile("fpga.hex", m_intel);
        WritePackageFile("LOGO.BMP", m_logo);
    }

    int Update() {
        CProInterpreter interpreter;
        return CEquipmentUpdate().UpdateFromIniPackage(&interpreter, m_package);
    }

    std::string m_motorola = MotorolaImage(60);
    std::string m_intel = IntelHexImage(40);
    // The explicit length 6 keeps the bytes from the leading zero on, where a plain C string would
    // end. With the 137 before them they make 143 bytes.
    std::string m_logo = std::string(137, '\x5A') + std::string("\x00\xFF\x11\x13\r\n", 6);
};

TEST_F(EndToEnd, PackageUpdatesTheSimulatedInstrument) {
    // Every wait of this run ends with the instrument's answer: time-outs ten times those of the
    // scaled table keep a busy machine from outlasting them, at no cost to the run.
    SetLinkTiming(LinkTiming::Scaled(2));
    InstrumentSimulator& instrument = StartInstrument();
    instrument.AddInstrumentFile("0A", "report.txt", "measured 42\r\n");
    WritePackage();
    EXPECT_EQ(Update(), 9);

    // Script order matters: 62 Motorola lines (header, 60 data, end), then 41 Intel-HEX lines.
    std::vector<std::string> records = RecordLines(m_motorola);
    std::vector<std::string> intel = RecordLines(m_intel);
    records.insert(records.end(), intel.begin(), intel.end());
    EXPECT_EQ(instrument.ImageRecords(), records);
    std::vector<SimReceivedFile> files = instrument.ReceivedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].data, m_logo);
    EXPECT_TRUE(files[0].complete);
    EXPECT_EQ(ReadText(g_strUserFolder + "/GetResource/report.txt"), "measured 42\r\n");
    std::vector<std::string> lines = instrument.ReceivedLines();
    EXPECT_EQ(lines.front(), "*8613&");
    EXPECT_EQ(lines.back(), "*RESTART");
    EXPECT_EQ(g_nUpdateProgress, 0);
    EXPECT_EQ(m_progress.Page(UpdatePage::Manual).status, "");
}

TEST_F(EndToEnd, NakInsideTheImageEndsTheUpdateWithFive) {
    InstrumentSimulator& instrument = StartInstrument();
    WritePackage();
    // TEST, SEND and the name query come first, so the 10th image line is the 13th.
    instrument.SetNakAtLine(13);
    EXPECT_EQ(Update(), 5);
    // Index 9 is the tenth image line; the logged number counts image lines, not all lines
    // received.
    EXPECT_TRUE(Logged("NAK received for the command :*UM" + RecordLines(m_motorola)[9] +
                       " at line no. :10"));
    EXPECT_TRUE(instrument.ReceivedFiles().empty());
}
