#pragma once
// Datalogger files of one installation for the certificate tests: a terrestrial file with an
// analogue channel, a multiplex, an FM and a DAB channel, and a satellite file of five low-band
// channels and one high-band channel. Test points: "OFFAIR", "LAUNCH", then "FLAT1", "FLAT2" ...
#include "reports/MeasurementKind.h"
#include "support/DataloggerFileBuilder.h"

#include <cstddef>
#include <string>

// Where the value of channel c, slot i sits in a test point's triples.
inline size_t TripleIndex(const DlFile& file, size_t c, size_t i) {
    size_t index = 0;
    for (size_t k = 0; k < c; ++k) {
        index += file.channels[k].kinds.size();
    }
    return index + i;
}

inline void AddTestPoints(DlFile& file, size_t count) {
    for (size_t t = 0; t < count; ++t) {
        const std::string name = t == 0   ? "OFFAIR"
                                 : t == 1 ? "LAUNCH"
                                          : "FLAT" + std::to_string(t - 1);
        DlTestPoint point{name, 1, {}};
        for (const DlChannel& channel : file.channels) {
            for (uint8_t kind : channel.kinds) {
                if (IsErrorRateKind(kind)) {
                    point.triples.push_back(ErrorRateTriple(23, 5));
                } else if (kind == MK_CN) {
                    point.triples.push_back(TenthsTriple(300));
                } else {
                    point.triples.push_back(TenthsTriple(static_cast<int16_t>(600 + t)));
                }
            }
        }
        file.testPoints.push_back(point);
    }
}

// Channels: 0 "BBCONE" analogue (LEVEL, C/N), 1 "MUXA" (POWER, C/N, VBER), 2 "RADIO" (POWER),
// 3 "DABX" (POWER, MER).
inline DlFile NimboTerrestrialFile(size_t testPoints) {
    DlFile file;
    file.nameBytes = "TER.CAN";
    file.plan.kind = 7;
    file.plan.records = {{"BBC ONE", 471250, 474000, {Entry(2, 3)}},
                         {"MUXA", 479250, 482000, {Entry(2, 0)}},
                         {"RADIO", 97000, 98000, {Entry(2, 0)}},
                         {"DABX", 222640, 225648, {Entry(2, 0)}}};
    file.channels = {{{MK_LEVEL, MK_CN}, 0, 0},
                     {{MK_POWER, MK_CN, MK_VBER}, 0, 0},
                     {{MK_POWER}, 0, 0},
                     {{MK_POWER, MK_MER}, 0, 0}};
    AddTestPoints(file, testPoints);
    return file;
}

// Channels "S1" .. "S5" low band (offset kinds 1, 2, 1, 1, 1), "S6" high band (kind 3); each
// with POWER, C/N and VBER.
inline DlFile NimboSatelliteFile(size_t testPoints) {
    DlFile file;
    file.nameBytes = "SAT.CAN";
    file.plan.kind = 5;
    const uint8_t offsetKinds[] = {1, 2, 1, 1, 1, 3};
    for (int c = 0; c < 6; ++c) {
        const uint32_t khz = 10714000 + 20000 * static_cast<uint32_t>(c);
        file.plan.records.push_back({"S" + std::to_string(c + 1), khz, khz, {Entry(2, 2)}});
        file.channels.push_back({{MK_POWER, MK_CN, MK_VBER}, offsetKinds[c], 0});
    }
    AddTestPoints(file, testPoints);
    return file;
}
