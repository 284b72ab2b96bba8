#pragma once
// The script variables: 256 byte variables B00..BFF and 256 word variables W00..WFF (also
// written I00..IFF), shared by all runs of the process and never reset.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

using ProVariableBank = std::array<std::atomic<uint32_t>, 256>;
extern ProVariableBank g_ProByteVars;
extern ProVariableBank g_ProWordVars;

enum class ProVariableKind { Byte, Word };

struct ProVariable {
    ProVariableKind kind;
    unsigned number;

    std::atomic<uint32_t>& Slot() const;
};

// The bank of a variable letter: B bytes, W or I words; nothing for another letter.
std::optional<ProVariableKind> VariableKindOf(char letter);

// The low and high byte of a 16-bit value exchanged.
uint32_t SwapBytes(uint32_t value);
