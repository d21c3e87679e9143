#pragma once
// The settings of a serial port as they are offered, stored and loaded: each one a fixed
// list of choices with the text it is stored under.
#include <QString>
#include <QStringList>
#include <optional>

enum class TBaudRate {
    Custom,
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000
};
enum class TDataBits { db5, db6, db7, db8 };
enum class TStopBits { sb1, sb1_5, sb2 };
enum class TParity { None, Odd, Even, Mark, Space };
// Custom stands for any other handshake combination; setting it keeps the current one.
enum class TFlowControl { Hardware, Software, None, Custom };

namespace ComSettings {

// The stored texts, in list order: "Custom", "110" ... "256000"; "5".."8"; "1", "1.5", "2";
// "None", "Odd", "Even", "Mark", "Space"; "Hardware", "Software", "None", "Custom".
QString text(TBaudRate value);
QString text(TDataBits value);
QString text(TStopBits value);
QString text(TParity value);
QString text(TFlowControl value);

QStringList baudRateTexts();
QStringList dataBitsTexts();
QStringList stopBitsTexts();
QStringList parityTexts();
QStringList flowControlTexts();

// Text back to a setting, comparing ASCII letters without case; nullopt when no entry matches
// (no trimming: " 4800" matches nothing).
std::optional<TBaudRate> baudRateFromText(const QString &text);
std::optional<TDataBits> dataBitsFromText(const QString &text);
std::optional<TStopBits> stopBitsFromText(const QString &text);
std::optional<TParity> parityFromText(const QString &text);
std::optional<TFlowControl> flowControlFromText(const QString &text);

// Bits per second of a listed rate; 0 for Custom.
qint32 baudRateValue(TBaudRate value);
// The listed rate of exactly this many bits per second, or nullopt.
std::optional<TBaudRate> baudRateOf(qint32 bitsPerSecond);

} // namespace ComSettings
