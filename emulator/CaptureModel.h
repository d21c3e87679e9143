#pragma once
// The capture as rows for a list view: each row's text is read from the capture when the
// view paints it, so a capture of any size costs the view nothing up front.
#include "Capture.h"

#include <QAbstractListModel>

namespace Corvaine {

class TCaptureModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TCaptureModel(const TCapture &capture, QObject *parent = nullptr)
        : QAbstractListModel(parent), FCapture(capture) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The capture was loaded again.
    void reset();

private:
    const TCapture &FCapture;
};

} // namespace Corvaine
