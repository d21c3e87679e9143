#include "CaptureModel.h"

#include <limits>

namespace Corvaine {

int TCaptureModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    // A view counts rows in an int; a capture of more lines shows its first two thousand million.
    return static_cast<int>(qMin<qsizetype>(FCapture.size(), std::numeric_limits<int>::max()));
}

QVariant TCaptureModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return FCapture.line(index.row());
    return {};
}

void TCaptureModel::reset() {
    beginResetModel();
    endResetModel();
}

} // namespace Corvaine
