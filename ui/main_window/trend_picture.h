#pragma once

#include <QStyledItemDelegate>
#include <cstdint>

namespace trevik {

// The item data role of the status row's column 2 that holds the trend direction (+1, -1, 0).
inline constexpr int kTrendPictureRole = Qt::UserRole + 1;

// Draws column 2 of the status row: the 18 x 18 trend picture centred instead of text.
QStyledItemDelegate* NewTrendPictureDelegate(QObject* parent);

}  // namespace trevik
