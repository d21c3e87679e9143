/*
 * Elides the text afresh for each paint, so a resize leaves no stale copy; the tooltip repeats the
 * same computation to decide whether anything is cut.
 */
#include "ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace Corvaine {

TElidedLabel::TElidedLabel(Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), FMode(mode) {
    // Any text, shown as its characters: never read as markup.
    setTextFormat(Qt::PlainText);
}

QString TElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), FMode, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(),
                          isEnabled(), shownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent *event) {
    // A tooltip set on the label takes precedence and is left to QLabel; this branch serves labels
    // without one.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled here either way, so QLabel does not process the event as well.
        return true;
    }
    return QLabel::event(event);
}

} // namespace Corvaine
