/*
 * Maps serial port settings to their stored texts and back, and baud rate choices to bits per
 * second. Each setting has one constant table in the order of its enumeration, so an enum value is
 * an index into the table, and a matching position casts back to the enum. The public functions
 * only pair a type with its table: listOf() copies a table out for display, and fromText()
 * searches it.
 */
#include "ComSettings.h"

#include <array>

namespace ComSettings {
namespace {

// Must keep the order of TBaudRate, and BaudValues the same order again: index 7 is br9600, "9600"
// and 9600. An entry put into one of the three alone shifts the meaning of those after it.
const std::array<const char *, 16> BaudTexts = {"Custom", "110",    "300",    "600",   "1200",  "2400",
                                                "4800",   "9600",   "14400",  "19200", "38400", "56000",
                                                "57600",  "115200", "128000", "256000"};
const std::array<qint32, 16> BaudValues = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                           14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
const std::array<const char *, 4> DataBitsTexts = {"5", "6", "7", "8"};
const std::array<const char *, 3> StopBitsTexts = {"1", "1.5", "2"};
const std::array<const char *, 5> ParityTexts = {"None", "Odd", "Even", "Mark", "Space"};
const std::array<const char *, 4> FlowTexts = {"Hardware", "Software", "None", "Custom"};

template <std::size_t N> QStringList listOf(const std::array<const char *, N> &texts) {
    QStringList list;
    for (const char *t : texts)
        list << QString::fromLatin1(t);
    return list;
}

// Registry texts compare ASCII letters without case, nothing else folded.
bool equalsAsciiNoCase(const QString &a, const char *b) {
    const QLatin1StringView bv(b);
    if (a.size() != bv.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        // The cast to unsigned char keeps a table byte above 127 from widening as a negative
        // number.
        char16_t y = static_cast<unsigned char>(bv.at(i).toLatin1());
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

template <class E, std::size_t N>
std::optional<E> fromText(const QString &text, const std::array<const char *, N> &texts) {
    // The position of the match is the setting. "none" gives 2 among the flow control texts but 0
    // among the parity texts, so a text must be looked up in its own type's table.
    for (std::size_t i = 0; i < N; ++i)
        if (equalsAsciiNoCase(text, texts[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

} // namespace

QString text(TBaudRate v) {
    // at() throws std::out_of_range for a value outside the enumeration, such as a cast -1,
    // instead of reading past the table.
    return QString::fromLatin1(BaudTexts.at(static_cast<std::size_t>(v)));
}
QString text(TDataBits v) {
    return QString::fromLatin1(DataBitsTexts.at(static_cast<std::size_t>(v)));
}
QString text(TStopBits v) {
    return QString::fromLatin1(StopBitsTexts.at(static_cast<std::size_t>(v)));
}
QString text(TParity v) {
    return QString::fromLatin1(ParityTexts.at(static_cast<std::size_t>(v)));
}
QString text(TFlowControl v) {
    return QString::fromLatin1(FlowTexts.at(static_cast<std::size_t>(v)));
}

QStringList baudRateTexts() {
    return listOf(BaudTexts);
}
QStringList dataBitsTexts() {
    return listOf(DataBitsTexts);
}
QStringList stopBitsTexts() {
    return listOf(StopBitsTexts);
}
QStringList parityTexts() {
    return listOf(ParityTexts);
}
QStringList flowControlTexts() {
    return listOf(FlowTexts);
}

std::optional<TBaudRate> baudRateFromText(const QString &t) {
    return fromText<TBaudRate>(t, BaudTexts);
}
std::optional<TDataBits> dataBitsFromText(const QString &t) {
    return fromText<TDataBits>(t, DataBitsTexts);
}
std::optional<TStopBits> stopBitsFromText(const QString &t) {
    return fromText<TStopBits>(t, StopBitsTexts);
}
std::optional<TParity> parityFromText(const QString &t) {
    return fromText<TParity>(t, ParityTexts);
}
std::optional<TFlowControl> flowControlFromText(const QString &t) {
    return fromText<TFlowControl>(t, FlowTexts);
}

qint32 baudRateValue(TBaudRate v) {
    return BaudValues.at(static_cast<std::size_t>(v));
}

std::optional<TBaudRate> baudRateOf(qint32 bitsPerSecond) {
    // Starts at 1 because entry 0 only marks Custom: asking for 0 gives nullopt, not Custom. 4800
    // matches at index 6, which is br4800.
    for (std::size_t i = 1; i < BaudValues.size(); ++i)
        if (BaudValues[i] == bitsPerSecond)
            return static_cast<TBaudRate>(i);
    return std::nullopt;
}

} // namespace ComSettings
