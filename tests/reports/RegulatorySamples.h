#pragma once
// Datalogger files for the regulatory reports, the shipped layout files in the test's data folder,
// branch choices made through the page's own check, and scripted observations.
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/TextIds.h"
#include "reports/MeasurementKind.h"
#include "reports/ObservationSource.h"
#include "reports/RegulatoryRules.h"
#include "support/DataloggerFileBuilder.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Analogue channels carry level, V/A and REF ICT; digital ones power and VBER. Analogue channel k
// is "A<k+1>", digital channel k "D<k+1>". With digitalEvery n > 0 every n-th channel of the
// plan is digital (as far as they last), else the analogue ones come first. Values in tenths:
// level 600 + 10 t + c, V/A 100 + t, REF ICT 900 + c, power 500 + 10 t + c, VBER (t + 1) / 10 E-c.
inline DlFile RegulatoryFile(int analog, int digital, int testPoints, uint8_t planKind = 7,
                             int digitalEvery = 0) {
    DlFile file;
    file.plan.kind = planKind;
    std::vector<bool> isAnalog;
    for (int a = analog, d = digital, i = 1; a + d > 0; ++i) {
        const bool takeDigital = d > 0 && (a == 0 || (digitalEvery > 0 && i % digitalEvery == 0));
        isAnalog.push_back(!takeDigital);
        (takeDigital ? d : a) -= 1;
    }
    int a = 0;
    int d = 0;
    for (bool isA : isAnalog) {
        if (isA) {
            const uint32_t video = 175250 + 8000 * static_cast<uint32_t>(a);
            file.plan.records.push_back(
                {"A" + std::to_string(++a), video, video + 2750, {Entry(2, 3), Entry(1, 0, 1)}});
            file.channels.push_back({{MK_LEVEL, MK_VA, MK_REF_ICT}, 0, 0});
        } else {
            const uint32_t centre = 474000 + 8000 * static_cast<uint32_t>(d);
            file.plan.records.push_back(
                {"D" + std::to_string(++d), centre - 2750, centre, {Entry(2, 0), Entry(8, 1)}});
            file.channels.push_back({{MK_POWER, MK_VBER}, 0, 0});
        }
    }
    for (int t = 0; t < testPoints; ++t) {
        DlTestPoint point{"TP" + std::to_string(t + 1), 1, {}};
        for (size_t c = 0; c < isAnalog.size(); ++c) {
            const auto cc = static_cast<int16_t>(c);
            if (isAnalog[c]) {
                point.triples.push_back(TenthsTriple(static_cast<int16_t>(600 + 10 * t + cc)));
                point.triples.push_back(TenthsTriple(static_cast<int16_t>(100 + t)));
                point.triples.push_back(TenthsTriple(static_cast<int16_t>(900 + cc)));
            } else {
                point.triples.push_back(TenthsTriple(static_cast<int16_t>(500 + 10 * t + cc)));
                point.triples.push_back(
                    ErrorRateTriple(static_cast<uint8_t>(t + 1), static_cast<uint8_t>(c % 9)));
            }
        }
        file.testPoints.push_back(point);
    }
    return file;
}

// Test point 0 amplifier input, 1 output, then a best and a worst point per branch.
inline std::vector<BranchChoice> StandardChoices(int branches, bool withAmplifier = true) {
    std::vector<BranchChoice> rows;
    if (withAmplifier) {
        rows.push_back({"", LanguageText(TextId::AmplifierInput)});
        rows.push_back({"", LanguageText(TextId::AmplifierOutput)});
    }
    for (int b = 1; b <= branches; ++b) {
        rows.push_back({std::to_string(b), LanguageText(TextId::BestPoint)});
        rows.push_back({std::to_string(b), LanguageText(TextId::WorstPoint)});
    }
    return rows;
}

inline void CopyShippedConfig() {
    const std::filesystem::path target = std::filesystem::path(g_strUserFolder) / "ConfigFiles";
    std::filesystem::create_directories(target);
    for (const char* name : {"TDT_Config.xml", "ICT_Config.xml"}) {
        std::filesystem::copy_file(
            std::filesystem::path(VELMORA3_SOURCE_DIR) / "data/template/ConfigFiles" / name,
            target / name, std::filesystem::copy_options::overwrite_existing);
    }
}

class ScriptedObservations : public IObservationSource {
public:
    void Queue(std::optional<std::string> answer) { m_answers.push_back(std::move(answer)); }
    std::optional<std::string> AskObservation(const std::string& prompt) override {
        prompts.push_back(prompt);
        if (m_answers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    std::vector<std::string> prompts;

private:
    std::deque<std::optional<std::string>> m_answers;
};

// Measures test point t's value at triple `at` in the unit given (2 dBmV, 3 dBm), in tenths.
inline void SetLevel(DlFile& file, size_t t, size_t at, uint8_t unit, int16_t tenths) {
    file.testPoints[t].unit = unit;
    file.testPoints[t].triples[at] = TenthsTriple(tenths);
}

// Channel 0 analogue (level at 0, REF ICT at 2), channel 1 digital (power at 3), measured in
// dBmV and dBm at the amplifier's input and output and at the worst point of branch 1.
inline DlFile GroundInMixedUnits(int testPoints) {
    DlFile ground = RegulatoryFile(1, 1, testPoints);
    SetLevel(ground, 0, 0, 2, 91);    // input, 9.1 dBmV
    SetLevel(ground, 0, 3, 2, -25);   // input power, -2.5 dBmV
    SetLevel(ground, 1, 0, 3, -400);  // output, -40.0 dBm
    SetLevel(ground, 1, 3, 3, -420);  // output power, -42.0 dBm
    SetLevel(ground, 3, 0, 3, -1088); // worst point of branch 1, -108.8 dBm
    return ground;
}
