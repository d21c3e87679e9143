#pragma once
// A small seeded random source with its own integer arithmetic, so that one seed gives
// the same output on every platform and standard library (std distributions differ).
#include <QtGlobal>

namespace RxGen {

class TRandom {
public:
    explicit TRandom(quint64 seed) {
        // splitmix64 spreads any seed, 0 included, over the whole state.
        for (quint64 &s : FState) {
            seed += 0x9E3779B97F4A7C15ull;
            quint64 z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            s = z ^ (z >> 31);
        }
    }

    // xoshiro256**
    quint64 next() {
        const quint64 result = rotl(FState[1] * 5, 7) * 9;
        const quint64 t = FState[1] << 17;
        FState[2] ^= FState[0];
        FState[3] ^= FState[1];
        FState[1] ^= FState[2];
        FState[0] ^= FState[3];
        FState[2] ^= t;
        FState[3] = rotl(FState[3], 45);
        return result;
    }

    // Uniform in [0, n), n > 0.
    quint32 below(quint32 n) { return static_cast<quint32>(((next() >> 32) * n) >> 32); }
    // Uniform in [lo, hi], both included.
    int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<quint32>(hi - lo + 1))); }
    // True with probability p (p <= 0 never, p >= 1 always).
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

private:
    static quint64 rotl(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }
    quint64 FState[4];
};

} // namespace RxGen
