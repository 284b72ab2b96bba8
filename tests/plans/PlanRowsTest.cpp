/*
 * Checks the text rules for plan rows: splitting a label into band and name, joining it again,
 * swapping the band prefix, choosing the folder code and taking name and protection from a file
 * path.
 */
#include "plans/PlanRows.h"

#include <gtest/gtest.h>

TEST(PlanRows, RowsSplitAtTheirFirstParenthesis) {
    const struct {
        const char* label;
        const char* band;
        const char* name;
    } cases[] = {
        {"(TER)ABC", "TER", "ABC"},
        {"(SAT)my plan", "SAT", "my plan"},
        {"(TER)A(B)", "TER", "A(B)"},
        {"NOBAND", "", "NOBAND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const PlanRowParts parts = SplitPlanRow(c.label);
        EXPECT_EQ(parts.band, c.band);
        EXPECT_EQ(parts.name, c.name);
        // The label is rebuilt just for rows that had a band; "NOBAND" has an empty one.
        if (*c.band) {
            EXPECT_EQ(PlanRowLabel(parts.band, parts.name), c.label);
        }
    }
    EXPECT_EQ(WithBandPrefix("(SAT)SATURN", "TER"), "(TER)SATURN");
    // The leading prefix alone is replaced: "TER" inside the name and the "(TER)" at its end stay.
    EXPECT_EQ(WithBandPrefix("(TER)TERSAT(TER)", "SAT"), "(SAT)TERSAT(TER)");
}

// Sending, plan sets and the instrument's listing file a plan under one folder code.
TEST(PlanRows, FolderCodeByBandAndProtection) {
    EXPECT_EQ(PlanFolderCode("TER", "PROT"), "01");
    EXPECT_EQ(PlanFolderCode("TER", ""), "02");
    EXPECT_EQ(PlanFolderCode("TER", "MOD"), "02");
    EXPECT_EQ(PlanFolderCode("SAT", "PROT"), "04");
    EXPECT_EQ(PlanFolderCode("SAT", "MOD"), "05");
    EXPECT_EQ(PlanFolderCode("XYZ", "PROT"), "01"); // anything but "SAT" is terrestrial
}

TEST(PlanRows, NamesOfLoadedFiles) {
    const struct {
        const char* path;
        const char* name;
        const char* protection;
    } cases[] = {
        {"/x/(TER)ABC(MOD).CAN", "ABC", "MOD"},
        {"/x/ABC.CAN", "ABC", ""},
        {"/x/my plan.CAN", "my plan", ""},
        {"/x/ABC(PROT).CAN", "ABC", "PROT"}, // no prefix: the user's name is not cut further
        {"/x/(SAT)XY(PROT).CAN", "XY", "PROT"},
        {"/x/ABC(PROT)", "ABC(P", ""}, // no extension: four characters go all the same
        {"/x/.CAN", "", ""},
    };
    // The directory, the four last characters, a leading band and a closing tag are taken off, so
    // "/x/(TER)ABC(MOD).CAN" leaves ABC and MOD. A path of nothing but the extension gives an
    // empty name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ListedPlanName listed = PlanNameFromFile(c.path);
        EXPECT_EQ(listed.name, c.name);
        EXPECT_EQ(listed.protection, c.protection);
    }
}
