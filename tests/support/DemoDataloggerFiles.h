#pragma once
// The datalogger files the simulated instrument holds, so that every report the desktop program
// makes of them shows full tables: a terrestrial installation (TERLOG1) and a satellite one
// (SATLOG1), each measured at the amplifier's input and output and at two flats of three branches.
#include "support/DataloggerFileBuilder.h"

// Test points, in order: "ENTRADA", "SALIDA", "1ºA", "1ºB", "2ºA", "2ºB", "3ºA", "3ºB".
inline constexpr int kDemoTestPoints = 8;

// In frequency order: the FM band (POWER, C/N; no standard), five PAL analogue channels (LEVEL,
// V/A, C/N, REF ICT), a DAB block (POWER, C/N, MER, CBER, VBER), five DVB-T multiplexes and one
// DVB-T2 (POWER, C/N, MER, CBER, VBER, MPEG-2, margin; the DVB-T2 one LBER too): a channel for
// every column of the certificate. An identification block.
DlFile DemoTerrestrialLog();
// Four low-band and four high-band channels behind a universal LNB (POWER, C/N, MER, CBER, VBER,
// MPEG-2, margin), and the analogue IF-test carrier (LEVEL, REF ICT).
DlFile DemoSatelliteLog();
