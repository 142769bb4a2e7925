#pragma once
// Pictures drawn in code, so that they stay sharp at every size and device pixel ratio.

#include <QIcon>
#include <QRectF>

#include "store/TreeState.h"

class QPainter;

namespace icons {

// The node pictures of the category tree: root (a clipboard), default category (an open
// book), normal category (a folder) and Trash (a bin).
QIcon CategoryIcon(TCategoryIcon kind);

// Paints the picture of `kind` to fill `rect` (kept square and centred).
void PaintCategoryIcon(QPainter& painter, const QRectF& rect, TCategoryIcon kind);

}  // namespace icons
