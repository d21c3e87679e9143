#pragma once
// Stable sorting in linear time for the analysis' long lists (points, events, minutes):
// the order std::stable_sort gives with the same keys, by least significant digit first
// over only the bits in which the keys differ. Times that jump back and forth on every
// line then cost a few passes over the list, not n·log n comparisons on one core.
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <bit>
#include <tuple>
#include <utility>
#include <vector>

namespace Tessmoor {

// Codes that compare, as unsigned numbers, as the values do.
inline quint64 orderKey(qint64 value) {
    return quint64(value) ^ (quint64(1) << 63);
}
inline quint64 orderKey(double value) {
    if (value == 0)
        value = 0; // -0 and +0 are equal, as `<` has them
    const quint64 bits = std::bit_cast<quint64>(value);
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

namespace StableOrder {

// Below this many items a comparison sort is as quick.
inline constexpr qsizetype SmallList = 512;
inline constexpr int DigitBits = 11;

// One key's passes from `from` to `to` and back, `n` items; returns where the items
// ended up (one of the two).
template <typename T, typename Key> T *sortByDigits(T *from, T *to, qsizetype n, const Key &key) {
    quint64 low = ~quint64(0), high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 k = key(from[i]);
        low = std::min(low, k);
        high = std::max(high, k);
    }
    const int bits = 64 - std::countl_zero(high - low);
    for (int shift = 0; shift < bits; shift += DigitBits) {
        std::array<qsizetype, (1u << DigitBits) + 1> start{};
        const quint64 mask = (quint64(1) << DigitBits) - 1;
        for (qsizetype i = 0; i < n; ++i)
            ++start[size_t(((key(from[i]) - low) >> shift) & mask) + 1];
        for (size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (qsizetype i = 0; i < n; ++i)
            to[start[size_t(((key(from[i]) - low) >> shift) & mask)]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

// A list nearly in order, as the events of a clock that jumps (each jump ends a gap in
// order, and only the few losses that close across a jump fall out of place): the items
// that keep the order stay, the few others are sorted apart by `sortRest` and merged in,
// in a pass or two. The order is the stable one: an item set apart is below one kept before
// it, so it never ties with a kept item that it followed. False, with `items` untouched,
// when more than an eighth fall out of place.
template <typename T, typename Less, typename SortRest>
bool mergeFewOutOfPlace(QList<T> &items, const Less &less, const SortRest &sortRest) {
    const qsizetype most = items.size() / 8;
    std::vector<T> kept;
    kept.reserve(size_t(items.size()));
    QList<T> rest;
    for (const T &item : std::as_const(items)) {
        if (kept.empty() || !less(item, kept.back())) {
            kept.push_back(item);
        } else {
            if (rest.size() == most)
                return false;
            rest.append(item);
        }
    }
    sortRest(rest);
    std::merge(kept.begin(), kept.end(), rest.cbegin(), rest.cend(), items.begin(), less);
    return true;
}

} // namespace StableOrder

// Sorts `items` stably by the keys, the first the most significant; each key maps an item
// to a quint64 (orderKey) compared as unsigned. A list already in order is only read.
template <typename T, typename... Keys> void stableSortByKeys(QList<T> &items, const Keys &...keys) {
    auto less = [&](const T &a, const T &b) {
        bool decided = false, result = false;
        (..., (decided ? void() : [&] {
             const quint64 x = keys(a), y = keys(b);
             if (x != y) {
                 decided = true;
                 result = x < y;
             }
         }()));
        return result;
    };
    if (std::is_sorted(items.cbegin(), items.cend(), less))
        return;
    if (items.size() < StableOrder::SmallList) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    if (StableOrder::mergeFewOutOfPlace(items, less,
                                        [&](QList<T> &rest) { stableSortByKeys(rest, keys...); }))
        return;
    // One list beside the items: the passes go back and forth between the two.
    T *const own = items.data();
    std::vector<T> spare(size_t(items.size()));
    T *at = own;
    const auto pass = [&](const auto &key) {
        at = StableOrder::sortByDigits(at, at == own ? spare.data() : own, items.size(), key);
    };
    // Least significant key first: each pass keeps the order the earlier ones made.
    [&]<size_t... I>(std::index_sequence<I...>) {
        const auto all = std::forward_as_tuple(keys...);
        (pass(std::get<sizeof...(Keys) - 1 - I>(all)), ...);
    }
    (std::index_sequence_for<Keys...>{});
    if (at != own)
        std::copy(spare.begin(), spare.end(), own);
}

} // namespace Tessmoor
