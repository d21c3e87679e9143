/*
 * Builds each font from an ordered family list in which the first installed name wins: the
 * requested family, common substitutes, then the system's own font. The style hint tells Qt which
 * kind to match if none of them is found.
 */
#include "DesignedFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace DesignedFont {

QFont sans(const QString &family) {
    QFont font;
    font.setFamilies({family, QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont fixedPitch(const QString &family) {
    QFont font;
    font.setFamilies({family, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("Courier New"),
                      QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

} // namespace DesignedFont
