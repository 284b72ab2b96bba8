// The rules of the regulatory report page: the check of the branch choices, the type-change
// rule, the base name, band names, sound carriers and the boxes that end Generate Report.
#include "reports/RegulatoryRules.h"
#include "RegulatorySamples.h"
#include "ReportTestFixture.h"
#include "reports/ReportTexts.h"
#include "reports/TdtReports.h"

namespace {

// The row types are compared as language texts, so the helpers fetch them the same way the checks
// see them.
class RegulatoryRulesTest : public ReportTestFixture {
protected:
    std::string In() const { return LanguageText(TextId::AmplifierInput); }
    std::string Out() const { return LanguageText(TextId::AmplifierOutput); }
    std::string Best() const { return LanguageText(TextId::BestPoint); }
    std::string Worst() const { return LanguageText(TextId::WorstPoint); }
};

// The expected number is what ValidateGridInput returns: 0 for a pass, otherwise the number of the
// text to show. Several cases break more than one rule and so pin the order. Two amplifier inputs
// without any branch give 328, not the 319 that amplifier points alone give.
TEST_F(RegulatoryRulesTest, ValidationGivesTheTextOfTheFirstBrokenRule) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> rows; // branch, type: 0 none, 548..551
        bool ifTest;
        int expected;
    };
    // The same three rows, an amplifier input with a best and a worst point, appear twice: as an
    // IF test they give 324 because an amplifier point is present, otherwise 322 because the
    // output is missing.
    const std::vector<Case> cases = {
        {"two branches, each with best and worst",
         {{"", 548}, {"", 549}, {"1", 550}, {"1", 551}, {"2", 550}, {"2", 551}},
         false,
         0},
        {"branch 3 alone",
         {{"", 548}, {"", 549}, {"1", 550}, {"1", 551}, {"2", 550}, {"2", 551}, {"3", 550}},
         false,
         318},
        {"a third point on branch 1",
         {{"", 548}, {"", 549}, {"1", 550}, {"1", 551}, {"1", 550}},
         false,
         330},
        {"a branch without a type",
         {{"", 548}, {"", 549}, {"1", 550}, {"1", 551}, {"1", 0}},
         false,
         327},
        {"a best point without a branch", {{"", 548}, {"", 549}, {"", 550}}, false, 316},
        {"IF test with an amplifier input", {{"", 548}, {"1", 550}, {"1", 551}}, true, 324},
        {"IF test without amplifier points", {{"1", 550}, {"1", 551}}, true, 0},
        {"no amplifier output", {{"", 548}, {"1", 550}, {"1", 551}}, false, 322},
        {"no test points at all", {}, false, 322},
        {"two amplifier inputs", {{"", 548}, {"", 548}, {"", 549}}, false, 328},
        {"amplifier points only", {{"", 548}, {"", 549}}, false, 319},
    };
    for (const Case& c : cases) {
        std::vector<BranchChoice> rows;
        for (const auto& [branch, type] : c.rows) {
            // Type 0 stands for a row left without a type and becomes an empty text.
            rows.push_back({branch, type == 0 ? "" : LanguageText(static_cast<TextId>(type))});
        }
        // A new report for each case, since a check that passes stores its points in the report,
        // and amplifier points can outlive a later check.
        CTdtReports report;
        EXPECT_EQ(ValidateGridInput(report, rows, c.ifTest), c.expected) << c.what;
    }
}

TEST_F(RegulatoryRulesTest, APassingCheckStoresPointsAndTheIfTestKeepsEarlierAmplifierPoints) {
    CTdtReports report;
    // The row index is the test point. The branches are mixed on purpose, so that an index into
    // the best points, one into the worst points and a test point number cannot be confused.
    std::vector<BranchChoice> rows = {{"2", Best()}, {"", In()},     {"1", Worst()},
                                      {"", Out()},   {"2", Worst()}, {"1", Best()}};
    ASSERT_EQ(ValidateGridInput(report, rows, false), 0);
    EXPECT_EQ(report.m_nInputPoint, 1);
    EXPECT_EQ(report.m_nOutputPoint, 3);
    // Stops the test when the count is wrong, because the next lines index into the points.
    ASSERT_EQ(report.m_nBestCount, 2);
    // Best points keep the order of the rows: row 0 for branch 2, then row 5 for branch 1.
    EXPECT_EQ(report.m_BestPoints[0].nTestPoint, 0);
    EXPECT_EQ(report.m_BestPoints[1].strBranch, "1");
    // FindBranchIndex leads from a best point to the worst point of the same branch. Best point 0
    // is branch 2, whose worst point was stored second, after row 2 for branch 1, so the index is
    // 1 and the test point 4.
    EXPECT_EQ(report.m_WorstPoints[report.FindBranchIndex(0)].nTestPoint, 4);
    EXPECT_EQ(report.FindBranchIndex(1), 0);
    EXPECT_EQ(report.m_PointAssignment[2].strType, Worst());

    // The second check runs on the same report. Its rows name no amplifier points, so 1 and 3 must
    // still be there from the first check, while the best points are replaced and drop from two to
    // one.
    rows = {{"1", Best()}, {"1", Worst()}};
    ASSERT_EQ(ValidateGridInput(report, rows, true), 0);
    EXPECT_EQ(report.m_nInputPoint, 1);
    EXPECT_EQ(report.m_nOutputPoint, 3);
    EXPECT_EQ(report.m_nBestCount, 1);
}

TEST_F(RegulatoryRulesTest, TheLaterOfTwoRowsWithTheSameAmplifierTypeLosesIt) {
    // Rows 3 and 7 both claim the amplifier input. Row 3 keeps it and loses its branch, as
    // amplifier points have none; row 7 loses the type and so has its branch enabled again. Row 0,
    // a best point, keeps its branch.
    std::vector<std::optional<std::string>> types(8, std::nullopt);
    types[0] = Best();
    types[3] = In();
    types[5] = Out();
    types[7] = In();
    const std::vector<TypeRowChange> changes = TypeChangeRule(types);
    EXPECT_FALSE(changes[3].clearType);
    EXPECT_FALSE(changes[3].branchEnabled);
    EXPECT_TRUE(changes[3].clearBranch);
    EXPECT_FALSE(changes[5].branchEnabled);
    EXPECT_TRUE(changes[7].clearType);
    EXPECT_TRUE(changes[7].branchEnabled);
    EXPECT_TRUE(changes[0].branchEnabled);
    EXPECT_FALSE(changes[0].clearBranch);
}

TEST_F(RegulatoryRulesTest, NamesFilesBandsAndSoundCarriers) {
    // Blanks around the name go, and a listed extension is cut off in upper or lower case; an
    // unlisted one stays part of the name.
    EXPECT_EQ(ReportBaseName("  /tmp/out.PDF ", {".csv", ".pdf", ".xml"}), "/tmp/out");
    EXPECT_EQ(ReportBaseName("/tmp/out.Xml", {".csv", ".pdf", ".xml"}), "/tmp/out");
    EXPECT_EQ(ReportBaseName("/tmp/out.txt", {".csv", ".pdf", ".xml"}), "/tmp/out.txt");
    EXPECT_EQ(ReportBaseName(".csv", {".csv", ".pdf", ".xml"}), "");
    // A name counts only when a semicolon closes it, so c.dl is not returned. An empty name ends
    // the list, so b.dl after the double semicolon is not reached.
    EXPECT_EQ(SplitFileList("a.dl;b.dl;c.dl"), (std::vector<std::string>{"a.dl", "b.dl"}));
    EXPECT_EQ(SplitFileList("a.dl;;b.dl;"), (std::vector<std::string>{"a.dl"}));

    // Each upper limit belongs to the lower band: 68.00 is still VHF BI and 68.01 is FM, and 110,
    // 230 and 606 behave alike.
    EXPECT_EQ(BandNameFromFrequency(68.00f), "VHF BI");
    EXPECT_EQ(BandNameFromFrequency(68.01f), "FM");
    EXPECT_EQ(BandNameFromFrequency(110.0f), "FM");
    EXPECT_EQ(BandNameFromFrequency(110.5f), "VHF BIII");
    EXPECT_EQ(BandNameFromFrequency(230.0f), "VHF BIII");
    EXPECT_EQ(BandNameFromFrequency(606.0f), "UHF BIV");
    EXPECT_EQ(BandNameFromFrequency(606.1f), "UHF BV");
    EXPECT_FLOAT_EQ(SoundCarrierOffset("BG"), 5.5f);
    // The standard's name is matched with its case; one that is not known gives an offset of 0.
    EXPECT_FLOAT_EQ(SoundCarrierOffset("bg"), 0.0f);
    EXPECT_FLOAT_EQ(SoundCarrierOffset("L"), 6.5f);
    EXPECT_FLOAT_EQ(SoundCarrierOffset("N"), 4.5f);
    EXPECT_TRUE(IsAnalogStandard("ANOLOGIC"));

    // The margin kind has two names, chosen by the modulation.
    EXPECT_EQ(KindChooserName(MK_MARGIN, "DVB-T2"), "LINK MARGIN");
    EXPECT_EQ(KindChooserName(MK_MARGIN, "Cofdm"), "NOISE MARGIN");
    EXPECT_EQ(KindOfChooserName("LINK MARGIN"), MK_MARGIN);
    // T546 is a language text of the fixture, so this name is looked up in the language while the
    // other names here are fixed. An empty name gives -1.
    EXPECT_EQ(KindOfChooserName("T546"), MK_POWER);
    EXPECT_EQ(KindOfChooserName("OFFSET"), MK_OFFSET);
    EXPECT_EQ(KindOfChooserName(""), -1);

    // Both conditions are needed: one of the two ICT reports and a satellite plan.
    EXPECT_TRUE(ShowsIfTestBox(kIctReport, kSatellitePlan));
    EXPECT_TRUE(ShowsIfTestBox(kFenitelIctReport, kSatellitePlan));
    EXPECT_FALSE(ShowsIfTestBox(kTdtReport, kSatellitePlan));
    EXPECT_FALSE(ShowsIfTestBox(kIctReport, kTerrestrialPlan));
}

TEST_F(RegulatoryRulesTest, ResultBoxesShowAFailedCsvBeforeTheReportsBox) {
    struct Case {
        int kind;
        bool valid;
        int result;
        std::optional<std::string> csvError;
        std::vector<std::string> texts;
    };
    // Each expected "T<n>" is language text n, so a case shows which message was chosen. A CSV
    // failure reads as the error, a colon and the path, and comes first when the report has its
    // own box too.
    const std::vector<Case> cases = {
        {kTdtReport, true, 0, std::nullopt, {"T329"}},
        {kIctReport, true, -1, std::nullopt, {"T325"}},
        {kFenitelIctReport, true, 16, std::nullopt, {"T332"}},
        {kFenitelTdtReport, true, 0, std::nullopt, {"T335"}},
        {kTdtReport, true, kPdfNoPage, std::nullopt, {"T667"}},
        {kIctReport, false, 0, std::nullopt, {"T317\nT678T246"}},
        {kFenitelTdtReport, false, 0, std::nullopt, {"T317\nT678T251"}},
        {kTdtReport, true, 0, "Permission denied", {"Permission denied : /x/r.csv", "T329"}},
        // Only the CSV was asked: its failure is all there is to say.
        {kFenitelIctReport, false, 1, "No space", {"No space : /x/r.csv"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const ReportBox& box :
             GenerateBoxes(c.kind, c.valid, c.result, c.csvError, "/x/r.csv")) {
            texts.push_back(box.text);
        }
        EXPECT_EQ(texts, c.texts) << c.kind << " " << c.result;
    }
    // With a CSV error the first box is the failure, so its caption is Error although the report
    // itself succeeded.
    EXPECT_EQ(GenerateBoxes(kTdtReport, true, 0, "x", "p").front().caption, TextId::Error);
    EXPECT_EQ(GenerateBoxes(kTdtReport, true, 0, {}, "p").front().caption, TextId::DoneCaption);
    // A CSV without its report is no success.
    EXPECT_EQ(GenerateBoxes(kTdtReport, false, 0, {}, "p").front().caption, TextId::Information);
}

TEST_F(RegulatoryRulesTest, APlanKindWithoutWriterFailsInsteadOfReportingSuccess) {
    DlFile file = RegulatoryFile(1, 1, 2);
    // Only the plan kind differs from an ordinary file. Parsing still has to accept it, so that
    // the failure below comes from the writer.
    file.plan.kind = 3;
    WriteFile("odd.dl", file);
    CTdtReports report;
    ASSERT_TRUE(report.ParseDataloggerFile(Folder(), "odd.dl"));
    EXPECT_EQ(RunRegulatoryWriter(report, kFenitelTdtReport, PathOf("odd")), -1);
    // A failed run must not leave an output file that could pass for a report.
    EXPECT_FALSE(std::filesystem::exists(PathOf("odd.xml")));
}

} // namespace
