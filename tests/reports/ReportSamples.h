#pragma once
// Datalogger files the report tests share.
#include "reports/MeasurementKind.h"
#include "reports/ReportClock.h"
#include "support/DataloggerFileBuilder.h"

// An analogue and a Cofdm channel with three kinds each, two test points ("TP1" and "P" + é),
// an identification block of 23 bytes, and flagged values.
inline DlFile MixedSample() {
    DlFile file;
    file.idLength = 23;
    file.id = {"SN0123456789ABCD", 17, 12, 9, 5, 2026};
    file.plan.records = {{"CH 21", 471250, 474000, {Entry(2, 3), Entry(1, 1, 1)}},
                         {"CH22", 479250, 482000, {Entry(2, 0), Entry(8, 1)}}};
    file.channels = {{{MK_LEVEL, MK_VA, MK_CN}, 0, 0}, {{MK_LEVEL, MK_MER, MK_CBER}, 0, 0}};
    file.testPoints = {
        {"TP1",
         1,
         {TenthsTriple(650, 0x80), TenthsTriple(100), TenthsTriple(7, 0xC0),
          TenthsTriple(500, 0x40), TenthsTriple(280), ErrorRateTriple(23, 0xFB)}},
        {"P\xE9",
         1,
         {TenthsTriple(600), TenthsTriple(95), TenthsTriple(300), TenthsTriple(510),
          TenthsTriple(-5), ErrorRateTriple(10, 0x03)}},
    };
    return file;
}

// Restores the local-time clock when the test ends.
class FixedReportClock {
public:
    explicit FixedReportClock(ReportDate date)
        : m_previous(SetReportClock([date] { return date; })) {}
    ~FixedReportClock() { SetReportClock(m_previous); }

private:
    ReportClock m_previous;
};
