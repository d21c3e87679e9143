#pragma once
// A one-line label that never runs past its own width: a text too long for it is drawn
// elided, and its tooltip then shows the whole text. text() stays the whole text.
#include <QLabel>

namespace Corvaine {

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    // The text as it is drawn at the label's present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    Qt::TextElideMode FMode;
};

} // namespace Corvaine
