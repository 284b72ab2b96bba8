/*
 * Builds two complete datalogger files in memory from short tables of channels. Small factories
 * turn a name and a frequency into a DemoChannel; WithTestPoints then copies each one's plan
 * record and descriptor into the file in list order and adds the measurements of the eight test
 * points. The values come from the channel index, the test point index and a base level alone, so
 * repeated calls give identical files. The list of kinds in a descriptor fixes which triples are
 * written and in which order, so the two must stay in step.
 */
#include "support/DemoDataloggerFiles.h"

#include "reports/MeasurementKind.h"

#include <string>
#include <vector>

namespace {

// The names are single-byte text in which BA is the ordinal sign. The literals are split after it
// because a hex escape takes in all hex digits that follow: written together, the A or B would
// become part of the escape.
const char* const kTestPointNames[kDemoTestPoints] = {"ENTRADA",
                                                      "SALIDA",
                                                      "1\xBA"
                                                      "A",
                                                      "1\xBA"
                                                      "B",
                                                      "2\xBA"
                                                      "A",
                                                      "2\xBA"
                                                      "B",
                                                      "3\xBA"
                                                      "A",
                                                      "3\xBA"
                                                      "B"};

// Level in tenths at a test point: the amplifier adds gain, each floor down the branches loses a
// little, the worst flat of a branch a little more; channels differ by a few tenths.
int16_t LevelAt(int base, int t, size_t c) {
    // Index 1 is the amplifier's output ("SALIDA") and gets 16.0 dB of gain; index 0, its input,
    // gets neither gain nor loss.
    const int gain = t == 1 ? 160 : 0;
    // From index 2 on, the points go in pairs, two flats to a floor. For t = 5 the loss is 40 + 25
    // * 1 + 12 * 1 = 77 tenths.
    const int branchLoss = t >= 2 ? 40 + 25 * ((t - 2) / 2) + 12 * ((t - 2) % 2) : 0;
    // The last term spreads the channels by 0 to 8 tenths. With base 680, t = 5 and c = 1 it is 22
    // % 9 = 4, so the level is 680 - 77 + 4 = 607, or 60.7.
    return static_cast<int16_t>(base + gain - branchLoss + static_cast<int>((c * 7 + t * 3) % 9));
}

// One triple per kind of the channel at test point t, as an instrument measures them.
std::vector<DlTriple> Measurements(const std::vector<uint8_t>& kinds, int levelBase, int t,
                                   size_t c) {
    std::vector<DlTriple> triples;
    // Adds 0 to 6 tenths to a base so that neighbouring cells differ: for c = 3 and t = 4, 23 % 7
    // = 2 turns 120 into 122.
    const auto vary = [&](int base) { return static_cast<int16_t>(base + (c * 5 + t * 2) % 7); };
    for (uint8_t kind : kinds) {
        switch (kind) {
        case MK_LEVEL:
        case MK_POWER:
            triples.push_back(TenthsTriple(LevelAt(levelBase, t, c)));
            break;
        case MK_REF_ICT:
            // Takes neither the test point nor the channel index into account, so the reference
            // stays the same along the whole installation.
            triples.push_back(TenthsTriple(static_cast<int16_t>(levelBase + 150)));
            break;
        case MK_VA:
            triples.push_back(TenthsTriple(vary(120)));
            break;
        case MK_CN:
            // The base level tells the kinds of signal apart here and in the next two cases:
            // terrestrial channels start at 610 or more, transponders at 590. A new base level on
            // the other side of 600 would also change these qualities.
            triples.push_back(TenthsTriple(vary(levelBase > 600 ? 460 : 140)));
            break;
        case MK_MER:
            triples.push_back(TenthsTriple(vary(levelBase > 600 ? 310 : 125)));
            break;
        case MK_MARGIN:
            triples.push_back(TenthsTriple(vary(levelBase > 600 ? 95 : 45)));
            break;
        case MK_CBER:
            // The mantissa runs from 12 to 41 tenths with a fixed exponent byte of 5: c = 2 and t
            // = 3 give 17, a mantissa of 1.7.
            triples.push_back(ErrorRateTriple(static_cast<uint8_t>(12 + (c + t) % 30), 5));
            break;
        case MK_LBER:
            triples.push_back(ErrorRateTriple(static_cast<uint8_t>(20 + (c + t) % 40), 7));
            break;
        case MK_VBER:
            triples.push_back(ErrorRateTriple(10, 8, 0x40)); // below the instrument's floor
            break;
        case MK_MPEG2:
            triples.push_back({1, 0, 0}); // locked
            break;
        default:
            // A kind without a case still gets a zero triple. Skipping it would shift the triples
            // after it onto the wrong kinds.
            triples.push_back(TenthsTriple(0));
        }
    }
    return triples;
}

// Keeps together what the file stores apart: the record goes to the plan and the descriptor to the
// channel list, matched by position. The base level is not written itself; it only feeds the
// measurements.
struct DemoChannel {
    DlPlanRecord record;
    DlChannel descriptor;
    int levelBase; // tenths of dBµV at the amplifier's input
};

// Both lists are filled in one loop, so record i and descriptor i belong to the same channel.
// Identification is left at its defaults for the caller to set.
DlFile WithTestPoints(const char* planName, uint8_t planKind,
                      const std::vector<DemoChannel>& list) {
    DlFile file;
    file.nameBytes = planName;
    file.plan.kind = planKind;
    for (const DemoChannel& channel : list) {
        file.plan.records.push_back(channel.record);
        file.channels.push_back(channel.descriptor);
    }
    for (int t = 0; t < kDemoTestPoints; ++t) {
        DlTestPoint point{kTestPointNames[t], 1, {}};
        // The triples form one flat list, channel after channel, without separators; only the
        // number of kinds per channel tells where the next begins. The terrestrial list gives 70
        // triples per test point: 2 for FM, 20 analogue, 5 for DAB, 35 for five DVB-T and 8 for
        // DVB-T2.
        for (size_t c = 0; c < list.size(); ++c)
            for (const DlTriple& triple :
                 Measurements(list[c].descriptor.kinds, list[c].levelBase, t, c))
                point.triples.push_back(triple);
        file.testPoints.push_back(point);
    }
    return file;
}

// These lists are built during static initialization, so the two log functions are to be called
// once main has started.
const std::vector<uint8_t> kAnalogueKinds = {MK_LEVEL, MK_VA, MK_CN, MK_REF_ICT};
const std::vector<uint8_t> kDvbtKinds = {MK_POWER, MK_CN,    MK_MER,   MK_CBER,
                                         MK_VBER,  MK_MPEG2, MK_MARGIN};
const std::vector<uint8_t> kDvbt2Kinds = {MK_POWER, MK_CN,   MK_MER,   MK_CBER,
                                          MK_LBER,  MK_VBER, MK_MPEG2, MK_MARGIN};
const std::vector<uint8_t> kSatelliteKinds = {MK_POWER, MK_CN,    MK_MER,   MK_CBER,
                                              MK_VBER,  MK_MPEG2, MK_MARGIN};
const std::vector<uint8_t> kFmKinds = {MK_POWER, MK_CN};
const std::vector<uint8_t> kDabKinds = {MK_POWER, MK_CN, MK_MER, MK_CBER, MK_VBER};

// A PAL B/G channel: vision carrier and centre in kHz.
DemoChannel Analogue(const char* name, uint32_t vision) {
    // The centre lies 2.75 MHz above the vision carrier: 175250 kHz gives 178000. The closing 680
    // is the base level, 68.0 dBµV.
    return {{name, vision, vision + 2750, {Entry(2, 3), Entry(1, 1, 1), NumberEntry(4, 7000)}},
            {kAnalogueKinds, 0, 0},
            680};
}

// An 8 MHz multiplex: 8K carriers, guard 1/4, code rate 2/3, 64-QAM.
DemoChannel Multiplex(const char* name, uint32_t centre, uint8_t standard) {
    // There is no separate carrier to tune to, so both frequencies are the centre. Standard 9
    // picks the list with LBER; any other value gets the DVB-T list.
    return {{name,
             centre,
             centre,
             {Entry(2, standard), Entry(8, 1), Entry(9, 0), Entry(11, 1), Entry(7, 2),
              NumberEntry(4, 8000)}},
            {standard == 9 ? kDvbt2Kinds : kDvbtKinds, 0, 0},
            620};
}

// The FM band as one channel (no television standard) and a DAB block (OFDM, 1.5 MHz).
DemoChannel FmBand(const char* name, uint32_t khz) {
    return {{name, khz, khz, {}}, {kFmKinds, 0, 0}, 610};
}

DemoChannel DabBlock(const char* name, uint32_t centre) {
    return {{name, centre, centre, {Entry(2, 0), NumberEntry(4, 1536)}}, {kDabKinds, 0, 0}, 610};
}

// A transponder behind a universal LNB (local oscillator 9.75 GHz low, 10.6 GHz high band):
// 13 V vertical, 18 V horizontal, the 22 kHz tone for the high band.
DemoChannel Transponder(const char* name, uint32_t khz, bool horizontal, uint8_t standard) {
    // The band decides the tone entry, the offset kind and the oscillator together, so they cannot
    // disagree. 11778000 kHz is high band and leaves 1178000 after the 10600000 oscillator;
    // 10744000 is low and leaves 994000 after 9750000.
    const bool high = khz >= 11700000;
    return {{name,
             khz,
             khz,
             {Entry(2, standard), Entry(3, horizontal ? 4 : 2, high ? 1 : 0),
              NumberEntry(5, standard == 7 ? 23000000 : 27500000), Entry(11, 4)}},
            {kSatelliteKinds, static_cast<uint8_t>(high ? 3 : 1), high ? 10600000u : 9750000u},
            590};
}

} // namespace

DlFile DemoTerrestrialLog() {
    DlFile file = WithTestPoints(
        "PLANTER1.CAN", 7,
        {FmBand("FM98", 98000), Analogue("C5", 175250), DabBlock("DAB12C", 227360),
         Analogue("E21", 471250), Analogue("E23", 487250), Multiplex("C26", 514000, 0),
         Analogue("E29", 535250), Multiplex("C34", 578000, 0), Analogue("E40", 623250),
         Multiplex("C43", 650000, 0), Multiplex("C48", 690000, 0), Multiplex("C51", 714000, 0),
         Multiplex("C59", 778000, 9)});
    file.idLength = 23;
    // The fields follow the order of DlIdentification: serial, day, month, hour, minute, and the
    // year last.
    file.id = {"VX2-0012345678AB", 14, 5, 10, 42, 2026};
    return file;
}

DlFile DemoSatelliteLog() {
    // The last channel has no factory and is spelled out. It has two kinds against seven for each
    // transponder, so a test point holds 8 * 7 + 2 = 58 triples.
    DlFile file = WithTestPoints(
        "PLANSAT1.CAN", 5,
        {Transponder("H10744", 10744000, true, 2),
         Transponder("V10773", 10773000, false, 7),
         Transponder("H11023", 11023000, true, 2),
         Transponder("V11224", 11224000, false, 7),
         Transponder("H11778", 11778000, true, 2),
         Transponder("V12012", 12012000, false, 7),
         Transponder("H12188", 12188000, true, 2),
         Transponder("V12515", 12515000, false, 7),
         {{"IFTEST", 1200000, 1200000, {Entry(2, 3)}}, {{MK_LEVEL, MK_REF_ICT}, 0, 0}, 700}});
    file.idLength = 23;
    file.id = {"VX2-0012345678AB", 14, 5, 11, 5, 2026};
    return file;
}
