#include "LineReplay.h"

#include "TextFile.h"

#include <exception>

namespace Corvaine {

void TLineReplay::load(const QString &path) {
    FLineIndex = 0;
    try {
        FLines = TextFile::loadLines(path);
    } catch (const std::exception &) {
        FLines.clear();
    }
}

void TLineReplay::setLines(const QStringList &lines) {
    FLines = lines;
    FLineIndex = 0;
}

std::optional<QString> TLineReplay::sendBurst(const TLineWriter &write) {
    try {
        for (;;) {
            if (FLineIndex < 0 || FLineIndex >= FLines.size())
                return std::nullopt;
            const QString &line = FLines.at(FLineIndex);
            write(wireBytes(line));
            if (++FLineIndex >= FLines.size())
                FLineIndex = 0;
            if (FLineIndex == 0 || endsBurst(line))
                return line;
        }
    } catch (const std::exception &) {
        // A failed tick is silent; the unsent line goes out with the next one.
        return std::nullopt;
    }
}

QByteArray TLineReplay::wireBytes(QStringView line) {
    QByteArray bytes = TextFile::toAnsi(line);
    bytes.append("\r\n", 2);
    return bytes;
}

bool TLineReplay::endsBurst(QStringView line) {
    return line.startsWith(QLatin1String("UTC"), Qt::CaseSensitive);
}

} // namespace Corvaine
