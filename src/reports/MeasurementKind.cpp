#include "reports/MeasurementKind.h"

bool IsLevelKind(int kind) {
    return kind == MK_LEVEL || kind == MK_POWER || kind == MK_REF_ICT;
}

bool IsErrorRateKind(int kind) {
    return kind == MK_CBER || kind == MK_VBER || kind == MK_SER || kind == MK_LBER;
}

bool IsDbKind(int kind) {
    return kind == MK_VA || kind == MK_CN || kind == MK_MER || kind == MK_MARGIN ||
           kind == MK_CN_AUTO;
}
