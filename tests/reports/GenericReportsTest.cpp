#include "reports/GenericReports.h"
#include "core/TextCodec.h"
#include "reports/ReportSamples.h"
#include "reports/ReportTestFixture.h"

#include <cstdlib>

namespace {

class GenericReportsTest : public ReportTestFixture {
protected:
    void SetUp() override {
        ReportTestFixture::SetUp();
        const char* all = std::getenv("LC_ALL");
        m_savedLcAll = all ? std::optional<std::string>(all) : std::nullopt;
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override {
        if (m_savedLcAll) {
            setenv("LC_ALL", m_savedLcAll->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }

    void Load(const DlFile& file) {
        WriteFile("block.dl", file);
        ASSERT_TRUE(m_report.ParseDataloggerFile(Folder(), "block.dl"));
    }

    FixedReportClock m_clock{{17, 12, 2026, 9, 5}};
    std::optional<std::string> m_savedLcAll;
    CGenericReports m_report;
};

const std::string kAllWithSemicolons = "## T57017 / 12 / 2026 ( 9 : 5 )\n"
                                       "T565: block.dl\n"
                                       "Serial number: SN0123456789ABCD\n"
                                       "Day: 17\n"
                                       "Month: December\n"
                                       "Year: 2026\n"
                                       "hours: 9\n"
                                       "Minutes: 5\n"
                                       "\n"
                                       "##################################################;;;"
                                       "( dBuV & dB );( dBuV & dB );\n"
                                       "T576;T577;T578;TP1;P\xE9;\n"
                                       "ANALOG;CH21;T547;>65.0;60.0;\n"
                                       "471.25 MHz;;V/A;10.0;9.5;\n"
                                       "[PAL BG];;C/N;!!;30.0;\n"
                                       "DVB-T/H;CH22;T547;<50.0;51.0;\n"
                                       "482.00 MHz;;MER;28.0;-0.5;\n"
                                       "[8K CARRIERS];;CBER;2.3E-5;1.0E-3;\n"
                                       "## T575";

TEST_F(GenericReportsTest, AllMeasurementIsWrittenByteForByte) {
    Load(MixedSample());
    EXPECT_EQ(Utf8ToCp1252(m_report.ListSeparatedText("block.dl", ";")), kAllWithSemicolons);

    ASSERT_EQ(m_report.ExportListSeparated("block.dl", PathOf("all.csv")), 0);
    std::string withCommas = kAllWithSemicolons;
    std::replace(withCommas.begin(), withCommas.end(), ';', ',');
    EXPECT_EQ(ReadBytes("all.csv"), withCommas);
}

TEST_F(GenericReportsTest, ShownWritesTheChosenSlotOfEachChannel) {
    Load(MixedSample());
    const std::string head = "## T57017 / 12 / 2026 ( 9 : 5 )\n"
                             "T565: block.dl\n"
                             "\n"
                             "##################################################,,,,"
                             "( dBuV & dB ),( dBuV & dB ),\n"
                             "T576,T577,T572,T578,TP1,P\xE9,\n";
    struct Case {
        int first, second;
        std::string rows;
    };
    const Case cases[] = {
        {0, 0,
         "ANALOG,CH21,471.25 MHz,T547,>65.0,60.0,\nDVB-T/H,CH22,482.00 MHz,T547,<50.0,51.0,\n"},
        {2, 1, "ANALOG,CH21,471.25 MHz,C/N,!!,30.0,\nDVB-T/H,CH22,482.00 MHz,MER,28.0,-0.5,\n"},
        // Slots the channel does not have give empty kinds and values.
        {3, -1, "ANALOG,CH21,471.25 MHz,,,,\nDVB-T/H,CH22,482.00 MHz,,,,\n"},
    };
    for (const Case& c : cases) {
        m_report.m_nShownKind[0] = c.first;
        m_report.m_nShownKind[1] = c.second;
        ASSERT_EQ(m_report.ExportCommaSeparated("block.dl", PathOf("shown.csv")), 0);
        EXPECT_EQ(ReadBytes("shown.csv"), head + c.rows + "## T575");
    }
}

TEST_F(GenericReportsTest, NoIdentificationAndNoLevelGiveNoIdLinesAndAnEmptyUnitsHeader) {
    DlFile file = UniformDataloggerFile(1, {MK_CN}, 2);
    Load(file);
    const std::string all = m_report.ListSeparatedText("x", ";");
    EXPECT_EQ(all.find("Serial number"), std::string::npos);
    EXPECT_NE(all.find("\n\n##################################################;;;(  );(  );\n"),
              std::string::npos);
}

TEST_F(GenericReportsTest, AFailedWriteGivesOneAndKeepsTheOldFile) {
    Load(MixedSample());
    std::filesystem::create_directory(m_root / "folder.csv");
    EXPECT_EQ(m_report.ExportListSeparated("b", PathOf("folder.csv")), 1);
    EXPECT_EQ(m_report.ExportCommaSeparated("b", PathOf("missing/x.csv")), 1);
}

} // namespace
