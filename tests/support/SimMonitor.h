#pragma once
// The simulated instrument's monitor: tuning, auto identification, the signal type and live
// readings that change with every answer.
#include <string>

struct SimMonitorState {
    int tunedKhz = 474250;
    int signalType = -1;         // -1: by the tuned frequency (1 below 950 MHz, 7 above)
    bool analogFm = false;       // "*SA8" until the next "*EM5"
    int identificationPolls = 2; // "*?AI" answers "1" this often after "*EM5", then "0"
    int pollsLeft = 0;
    bool stepSignalType = false; // every "*EM5" steps the type: 1..8, then 0 twice
    int stepIndex = -1;
    std::string spectrumAnswer = "NACK";
    std::string unacknowledgedLine; // gets XOFF and a stray byte, never ACK or NAK
    char forcedPrefix = 0;          // 0: readings take their own prefix
    long long step = 0;             // counts reading answers
};
