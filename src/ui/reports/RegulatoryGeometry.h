#pragma once
// Where the rows of the report page's grid lie, so that the branch page beside it lines up.
inline constexpr int kRegulatoryColumnWidth = 102;
inline constexpr int kRegulatoryTitleTop = 86;
inline constexpr int kRegulatoryBroadcastTop = 111;
inline constexpr int kRegulatorySelectorTop = 131;
inline constexpr int kRegulatoryGridTop = 156;
inline constexpr int kRegulatoryHeaderHeight = 24;
inline constexpr int kRegulatoryRowHeight = 30;

// Grid height for T test points (one point still takes two rows).
inline int RegulatoryGridHeight(int testPoints) {
    const int rows = testPoints == 1 ? 2 : testPoints;
    return kRegulatoryHeaderHeight + kRegulatoryRowHeight * rows + 2;
}
