// The hostile instrument: what it sends goes wrong the ways a loose cable, noise on the line or
// confused firmware make it go wrong. Each chunk is judged once, by the seeded generator.
#include "support/InstrumentSimulator.h"

namespace {

std::string RandomBytes(std::mt19937& random, int count) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>(byte(random));
    return bytes;
}

int Draw(std::mt19937& random, int from, int to) {
    return std::uniform_int_distribution<int>(from, to)(random);
}

} // namespace

void InstrumentSimulator::SetChaos(uint32_t seed) {
    std::lock_guard lock(m_mutex);
    if (seed == 0)
        m_chaos.reset();
    else
        m_chaos.emplace(seed);
}

void InstrumentSimulator::Mangle(Chunk& chunk) {
    chunk.mangled = true;
    std::mt19937& random = *m_chaos;
    const int size = static_cast<int>(chunk.bytes.size());
    // Most chunks go as they should; one in nine goes wrong.
    switch (Draw(random, 0, 62)) {
    case 0: // noise inside
        chunk.bytes.insert(static_cast<size_t>(Draw(random, 0, size)),
                           RandomBytes(random, Draw(random, 1, 16)));
        break;
    case 1: // cut short
        chunk.bytes.resize(static_cast<size_t>(Draw(random, 0, std::max(size - 1, 0))));
        break;
    case 2: // lost
        chunk.bytes.clear();
        break;
    case 3:
    case 4: // late
        chunk.delayMs += Draw(random, 20, 400);
        break;
    case 5:
    case 6: // a flood after it
        chunk.bytes += RandomBytes(random, Draw(random, 256, 4096));
        break;
    default: // as it should be
        break;
    }
}
