#pragma once
// The unsaved-plans question as the user reads it: its words must say what each answer does
// (Yes keeps the plans, No discards the changes), the effect the tests check beside it.
#include "core/EquipmentInfo.h"

#include <gtest/gtest.h>

#include <string>

inline void ExpectTheQuestionSaysYesKeepsNoDiscards(const std::string& shown) {
    EXPECT_EQ(shown, LanguageText(TextId::KeepUnsavedPlansQuestion));
    EXPECT_NE(shown.find("keep them?"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Yes keeps"), std::string::npos) << shown;
    EXPECT_NE(shown.find("No discards"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("leave anyway"), std::string::npos) << shown;
}
