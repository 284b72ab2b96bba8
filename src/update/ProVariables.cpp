/*
 * Holds the two variable banks, zero at program start, and finds a variable's slot by kind and
 * number; a number above 255 makes at() throw.
 */
#include "update/ProVariables.h"

ProVariableBank g_ProByteVars{};
ProVariableBank g_ProWordVars{};

std::atomic<uint32_t>& ProVariable::Slot() const {
    return kind == ProVariableKind::Byte ? g_ProByteVars.at(number) : g_ProWordVars.at(number);
}

std::optional<ProVariableKind> VariableKindOf(char letter) {
    if (letter == 'B')
        return ProVariableKind::Byte;
    if (letter == 'W' || letter == 'I')
        return ProVariableKind::Word;
    return std::nullopt;
}

// 0x1234 becomes 0x3412; bits above the lower sixteen are dropped.
uint32_t SwapBytes(uint32_t value) {
    return ((value & 0xFF) << 8) | ((value >> 8) & 0xFF);
}
