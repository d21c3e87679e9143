#include "LedIcons.h"

#include "FixState.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace Cardwyn {

namespace {
// A fix state's icon name with the mark that lines arrive but are not written: the base name.
bool splitNotWriting(const QString &resourceName, QString &base) {
    const QLatin1String mark(NotWritingIconSuffix);
    const bool marked = resourceName.endsWith(mark);
    base = marked ? resourceName.chopped(mark.size()) : resourceName;
    return marked;
}
} // namespace

QColor ledIconColour(const QString &name) {
    QString resourceName;
    splitNotWriting(name, resourceName);
    if (resourceName == QLatin1String("REDLED"))
        return QColor(0xFF, 0x33, 0x00);
    if (resourceName == QLatin1String("YELLOWLED"))
        return QColor(0xFF, 0xFF, 0x99);
    if (resourceName == QLatin1String("LIGHTGREENLED"))
        return QColor(0xCC, 0xFF, 0xCC);
    if (resourceName == QLatin1String("GREENLED"))
        return QColor(0x00, 0xFF, 0x00);
    // No data: the receiver fell silent or the port was lost.
    if (resourceName == QLatin1String("GREYLED"))
        return QColor(0x9A, 0x9A, 0x9A);
    return QColor();
}

namespace {
QPixmap drawLed(const QColor &colour, bool notWriting) {
    QPixmap pixmap(LedIconSize, LedIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.0));
    p.setBrush(colour);
    p.drawEllipse(QRectF(0.5, 0.5, LedIconSize - 1.0, LedIconSize - 1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3.5, 3.0, 3.5, 2.5));
    if (notWriting) {
        // Crossed out, as a sign that forbids: seen at a glance beside any of the colours.
        p.setPen(QPen(QColor(0xD0, 0x00, 0x00), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.0, 2.0), QPointF(LedIconSize - 2.0, LedIconSize - 2.0));
    }
    return pixmap;
}
} // namespace

QIcon ledIcon(const QString &resourceName) {
    static QHash<QString, QIcon> cache;
    QString base;
    const bool notWriting = splitNotWriting(resourceName, base);
    const QColor colour = ledIconColour(base);
    QString name = colour.isValid() ? base : QStringLiteral("GREENLED");
    if (notWriting)
        name += QLatin1String(NotWritingIconSuffix);
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, QIcon(drawLed(ledIconColour(name), notWriting)));
    return *it;
}

} // namespace Cardwyn
