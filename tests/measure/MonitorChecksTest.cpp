/*
 * Checks the pure decisions behind monitoring without a port or simulator: whether an identified
 * instrument may be monitored, how a typed frequency becomes digits, how answers are classified,
 * and which panel and log line a state gets. Each test passes literal values straight to the
 * functions and compares the results, so the tests share no state and can run in any order. The
 * tables pin exact boundaries and log texts, so changing either in the checked code fails here.
 */
#include "measure/MonitorChecks.h"

#include <gtest/gtest.h>

TEST(MonitorReadiness, NeedsTheWholeRecordAndAKnownFamily) {
    EquipmentIdentity ready;
    ready.name = "TV-VARDEX-II";
    ready.version = "3.10";
    ready.port = "/dev/ttyUSB0";
    ready.modelId = 1;
    ready.familyId = 20;
    EXPECT_TRUE(IsEquipmentReady(ready));
    // Together with the record above, this makes 10, 20 and 60 the accepted families; 30 is
    // refused below.
    for (int family : {10, 60})
        EXPECT_TRUE(IsEquipmentReady([&] {
            EquipmentIdentity other = ready;
            other.familyId = family;
            return other;
        }()));

    struct Case {
        const char* name;
        void (*change)(EquipmentIdentity&);
        TextId text;
        const char* line;
    };
    // The first case keeps an accepted family, so its refusal comes from the model ID of -1 alone.
    const Case cases[] = {
        {"model unknown", [](EquipmentIdentity& i) { i.familyId = 10, i.modelId = -1; },
         TextId::ModelNotSupported, "Wrong family ID found."},
        {"family 30", [](EquipmentIdentity& i) { i.familyId = 30; }, TextId::ModelNotSupported,
         "Wrong family ID found."},
        {"no version", [](EquipmentIdentity& i) { i.version.clear(); }, TextId::ModelNotSupported,
         "Wrong family ID found."},
        {"nothing detected", [](EquipmentIdentity& i) { i = EquipmentIdentity{}; },
         TextId::NoEquipmentConnected,
         "Please check whether the equipment is connected to PC or not."},
        {"port only",
         [](EquipmentIdentity& i) {
             // A port by itself is enough to change the refusal from NoEquipmentConnected to
             // ModelNotSupported.
             i = EquipmentIdentity{};
             i.port = "/dev/ttyUSB0";
         },
         TextId::ModelNotSupported, "Wrong family ID found."},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one case's change from leaking into the next.
        EquipmentIdentity identity = ready;
        c.change(identity);
        EXPECT_FALSE(IsEquipmentReady(identity)) << c.name;
        const MonitorRefusal refusal = NotReadyRefusal(identity);
        EXPECT_EQ(refusal.text, c.text) << c.name;
        EXPECT_EQ(refusal.logLine, c.line) << c.name;
    }
}

TEST(MonitorFrequency, SendsSevenExactKhzDigitsOrRefuses) {
    struct Case {
        const char* box;
        const char* digits; // nullptr: refused
        bool eightDigits = false;
    };
    // The box holds MHz and the digits are kHz, padded with zeros to seven: 474.25 becomes 474250,
    // then "0474250". 9999.999 is the largest value that fits; 10000 would need eight digits. Text
    // after a leading number is ignored, as in "100abc".
    const Case cases[] = {
        {"474.25", "0474250"},    {"0.5", "0000500"},         {"8.03", "0008030"},
        {"9999.999", "9999999"},  {"100abc", "0100000"},      {"0", nullptr},
        {"-5", nullptr},          {"15000", nullptr},         {"abc", nullptr},
        {"10000", nullptr, true}, {"14999.9", nullptr, true},
    };
    for (const Case& c : cases) {
        const FrequencyEntry entry = ReadFrequencyEntry(c.box);
        if (c.digits) {
            EXPECT_EQ(entry.kHzDigits, std::optional<std::string>(c.digits)) << c.box;
            EXPECT_FALSE(entry.refusal) << c.box;
            continue;
        }
        // Stops the test here if there is no refusal, since the lines below dereference it.
        ASSERT_TRUE(entry.refusal) << c.box;
        EXPECT_FALSE(entry.kHzDigits) << c.box;
        EXPECT_EQ(entry.refusal->text, TextId::FrequencyOutOfRange);
        // Compares two booleans, so it also fails when a value such as 15000 gets the wording kept
        // for eight-digit frequencies.
        EXPECT_EQ(entry.refusal->logLine.find("below 10000 MHz") != std::string::npos,
                  c.eightDigits)
            << c.box;
    }
    // An empty box is a third outcome: neither digits nor a refusal.
    const FrequencyEntry empty = ReadFrequencyEntry("");
    EXPECT_FALSE(empty.kHzDigits);
    EXPECT_FALSE(empty.refusal);
}

TEST(MonitorAnswers, FailureWordsDigitsBandsAndSpectrum) {
    for (const char* failure : {"", "NAK", "PROTXFF", "PROTXON"})
        EXPECT_TRUE(IsFailureWord(failure)) << failure;
    for (const char* answer : {"ERR", "*?S1", "NACK", "SUCCESS"})
        EXPECT_FALSE(IsFailureWord(answer)) << answer;

    EXPECT_EQ(LastDigitOf("*?A0"), 0);
    EXPECT_EQ(LastDigitOf("*?S7"), 7);
    // A last character that is not a digit, or an empty answer, gives 0, which a caller cannot
    // tell from a real 0.
    EXPECT_EQ(LastDigitOf("*?Sx"), 0);
    EXPECT_EQ(LastDigitOf(""), 0);

    // The number after the three-character echo decides: up to 949999 is terrestrial, 950000 to
    // 1000999 needs the spectrum query, and 1001000 is satellite. An echo without a number counts
    // as terrestrial.
    EXPECT_EQ(DecideBand("*?F949999"), BandDecision::Terrestrial);
    EXPECT_EQ(DecideBand("*?F950000"), BandDecision::AskSpectrum);
    EXPECT_EQ(DecideBand("*?F1000999"), BandDecision::AskSpectrum);
    EXPECT_EQ(DecideBand("*?F1001000"), BandDecision::Satellite);
    EXPECT_EQ(DecideBand("*?F"), BandDecision::Terrestrial);

    EXPECT_TRUE(SpectrumAnswerMeansSatellite("ACK"));
    EXPECT_TRUE(SpectrumAnswerMeansSatellite("*?EACK"));
    // "*?ENACK" ends in ACK yet must not match, so testing only the end of the answer would be
    // wrong.
    for (const char* other : {"NACK", "*?ENACK", "NAK", "*?ENAK", "xACK", "*?EACKx"})
        EXPECT_FALSE(SpectrumAnswerMeansSatellite(other)) << other;
    for (const char* failed : {"", "PROTXFF", "PROTXON"})
        EXPECT_TRUE(SpectrumAnswerFailed(failed)) << failed;
    // Unlike in IsFailureWord, NAK is a usable answer here: it has not failed, and it does not
    // mean satellite.
    EXPECT_FALSE(SpectrumAnswerFailed("NAK"));
}

TEST(MonitorPanels, StatesNamePanelsAndLogLines) {
    EXPECT_EQ(PanelOf({0, true}), PanelName::Satellite);
    EXPECT_EQ(PanelOf({0, false}), PanelName::Terrestrial);
    EXPECT_EQ(PanelOf(*ChoiceForSignalType(3)), PanelName::DVBS);
    EXPECT_EQ(PanelOf(*ChoiceForSignalType(4)), PanelName::DVBS);
    // Types 3 and 4 share the DVBS panel, so only this flag tells them apart.
    EXPECT_TRUE(ChoiceForSignalType(3)->dvbSNotDss);
    EXPECT_FALSE(ChoiceForSignalType(4)->dvbSNotDss);
    EXPECT_FALSE(ChoiceForSignalType(0));
    EXPECT_FALSE(ChoiceForSignalType(9));
    EXPECT_FALSE(PanelOf({kNoPanelState, false}));
    EXPECT_EQ(PanelOpenedLine({5, false}), "8VSB screen opened.");
    // The closing line says "VSB" where the opening line says "8VSB", so neither text can be built
    // from the other's name.
    EXPECT_EQ(PanelClosedLine({5, false}), "VSB screen closed.");
    EXPECT_EQ(PanelClosedLine({0, true}), "Satellite screen closed.");
    EXPECT_EQ(PanelClosedLine({kNoPanelState, false}), "");
    EXPECT_TRUE(IsKalder("KALDER-5"));
    EXPECT_FALSE(IsKalder("Kalder-5"));
}
