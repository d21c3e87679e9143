#pragma once
// The capture as rows for a list view: each row's text is read from the capture when the
// view paints it. A list view lays out every row it is given, so it is given at most
// MaxRows of the capture's lines, a window that moves with the line shown: a capture of
// any size costs the view no more than a million lines.
#include "Capture.h"

#include <QAbstractListModel>

namespace Corvaine {

class TCaptureModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr qsizetype MaxRows = 1000000;

    explicit TCaptureModel(const TCapture &capture, QObject *parent = nullptr, qsizetype maxRows = MaxRows)
        : QAbstractListModel(parent), FCapture(capture), FMaxRows(maxRows) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The capture was loaded again: the window starts at its first line.
    void reset();
    // The capture's line of the first row.
    qsizetype firstLine() const { return FFirst; }
    // The row of a capture's line; the window moves to hold it (half a window before it)
    // when it lies outside. -1 for a line the capture does not have.
    int rowOf(qsizetype line);

private:
    const TCapture &FCapture;
    qsizetype FMaxRows;
    qsizetype FFirst = 0;
};

} // namespace Corvaine
