// appicons: draws the menu icons of the three window programs as PNG files, one per size,
// into <folder>/hicolor/<n>x<n>/apps/<name>.png. Run at build time; nothing drawn is kept
// in the sources. The monitor's icon is its "good 3D fix" LED in the LED's own colour.
#include "LedIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <functional>

namespace {

constexpr int Sizes[] = {16, 24, 32, 48, 64, 128, 256};

// Every icon is drawn on a 15 x 15 grid (the LED's own) and scaled to the size asked for.
constexpr qreal Grid = 15.0;

void drawCardwyn(QPainter &p) {
    // The same disc, rim and highlight as the window's fix-state icon.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.0));
    p.setBrush(Cardwyn::ledIconColour(QStringLiteral("GREENLED")));
    p.drawEllipse(QRectF(0.5, 0.5, Grid - 1.0, Grid - 1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3.5, 3.0, 3.5, 2.5));
}

void drawTessmoor(QPainter &p) {
    // A chart sheet: white page, axes, a signal line and a dotted PDOP line.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.6));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, Grid - 1.0, Grid - 1.0), 1.5, 1.5);
    p.setPen(QPen(Qt::black, 0.6));
    p.drawLine(QPointF(2.5, 2.5), QPointF(2.5, 12.5));
    p.drawLine(QPointF(2.5, 12.5), QPointF(12.5, 12.5));
    QPainterPath signal;
    signal.moveTo(3.0, 9.5);
    signal.lineTo(5.0, 6.0);
    signal.lineTo(7.0, 7.5);
    signal.lineTo(9.0, 4.0);
    signal.lineTo(12.0, 5.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x00, 0x80, 0x00), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(signal);
    p.setPen(QPen(QColor(0x00, 0x40, 0xC0), 0.8, Qt::DotLine, Qt::RoundCap));
    p.drawLine(QPointF(3.0, 11.0), QPointF(12.0, 10.0));
}

void drawCorvaine(QPainter &p) {
    // A plug sending bursts: a dark connector body and three waves leaving it.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.6));
    p.setBrush(QColor(0x55, 0x66, 0x77));
    p.drawRoundedRect(QRectF(1.0, 4.5, 5.5, 6.0), 1.0, 1.0);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(QRectF(6.5, 6.0, 1.5, 3.0));
    p.setBrush(Qt::NoBrush);
    const QColor wave(0xFF, 0x99, 0x00);
    for (int i = 0; i < 3; ++i) {
        const qreal r = 2.0 + 2.0 * i;
        p.setPen(QPen(wave, 1.0, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(8.0 - r, 7.5 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
}

QImage render(const std::function<void(QPainter &)> &draw, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / Grid, size / Grid);
    draw(p);
    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "Usage: appicons OUTPUT-FOLDER\n";
        return 2;
    }
    const QDir out(args.at(1));
    const std::pair<const char *, void (*)(QPainter &)> icons[] = {
        {"cardwyn", drawCardwyn}, {"tessmoor", drawTessmoor}, {"corvaine", drawCorvaine}};
    for (const int size : Sizes) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        if (!out.mkpath(folder)) {
            err << "appicons: cannot make " << out.filePath(folder) << '\n';
            return 1;
        }
        for (const auto &[name, draw] : icons) {
            const QString file = out.filePath(folder + QLatin1Char('/') + QLatin1String(name) + ".png");
            if (!render(draw, size).save(file, "PNG")) {
                err << "appicons: cannot write " << file << '\n';
                return 1;
            }
        }
    }
    return 0;
}
