#pragma once
// A filled rectangle with a one-pixel outline: the signal bars.
#include <QColor>
#include <QWidget>

namespace Cardwyn {

class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget *parent = nullptr);
    QColor brushColour() const { return FBrush; }
    void setBrushColour(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor FBrush{0x80, 0x00, 0x00}; // maroon
};

} // namespace Cardwyn
