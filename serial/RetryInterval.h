#pragma once
// The growing wait between attempts to reopen a lost port: short at first, so a cable put
// back is found within a second, then doubling up to a ceiling, so a port that stays away
// is not hammered.
class TRetryInterval {
public:
    explicit TRetryInterval(int firstMs = 1000, int maxMs = 30000)
        : FFirst(firstMs), FMax(maxMs), FNext(firstMs) {}
    // The wait before the next attempt; each call doubles the one after, up to the ceiling.
    int next() {
        const int wait = FNext;
        FNext = FNext >= FMax / 2 ? FMax : FNext * 2;
        return wait;
    }
    // The wait next() gives, without taking it.
    int current() const { return FNext; }
    void reset() { FNext = FFirst; }

private:
    int FFirst, FMax, FNext;
};
