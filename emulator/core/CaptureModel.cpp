/*
 * Shows a window of a capture as list rows: FFirst is the capture line at row 0, and a model reset
 * tells the view whenever it is set anew.
 */
#include "CaptureModel.h"

namespace Corvaine {

int TCaptureModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    return static_cast<int>(qBound<qsizetype>(0, FCapture.size() - FFirst, FMaxRows));
}

QVariant TCaptureModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return FCapture.line(FFirst + index.row());
    return {};
}

void TCaptureModel::reset() {
    beginResetModel();
    FFirst = 0;
    endResetModel();
}

int TCaptureModel::rowOf(qsizetype line) {
    if (line < 0 || line >= FCapture.size())
        return -1;
    if (line < FFirst || line >= FFirst + rowCount()) {
        beginResetModel();
        FFirst = qBound<qsizetype>(0, line - FMaxRows / 2, qMax<qsizetype>(0, FCapture.size() - FMaxRows));
        endResetModel();
    }
    return static_cast<int>(line - FFirst);
}

} // namespace Corvaine
