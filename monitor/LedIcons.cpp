/*
 * Draws round LED icons in code and hands them out by resource name. ledIcon() looks up the
 * colour, draws the icon on first use and afterwards serves it from a static cache. The cache has
 * no lock and QPixmap belongs to the GUI thread, so call it from there.
 */
#include "LedIcons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace Cardwyn {

QColor ledIconColour(const QString &resourceName) {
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
    // An invalid colour marks an unknown name; ledIcon() then falls back to green.
    return QColor();
}

namespace {
QPixmap drawLed(const QColor &colour) {
    QPixmap pixmap(LedIconSize, LedIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.0));
    p.setBrush(colour);
    // The half-pixel inset keeps the one-pixel outline, centred on the edge, inside the pixmap.
    p.drawEllipse(QRectF(0.5, 0.5, LedIconSize - 1.0, LedIconSize - 1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3.5, 3.0, 3.5, 2.5));
    return pixmap;
}
} // namespace

QIcon ledIcon(const QString &resourceName) {
    static QHash<QString, QIcon> cache;
    QColor colour = ledIconColour(resourceName);
    // Unknown names share the GREENLED entry, so they cannot grow the cache.
    const QString name = colour.isValid() ? resourceName : QStringLiteral("GREENLED");
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, QIcon(drawLed(ledIconColour(name))));
    return *it;
}

} // namespace Cardwyn
