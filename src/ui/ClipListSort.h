#pragma once
// The clip list's sorting: the comparison of a header click and the keys sizes and dates sort
// by. TClipListModel::SortRows, which reads each row's key once, is defined beside them.

#include <QString>

#include "ui/ClipListModel.h"

// Upper-cases a to z only, as sorting and rule comparisons do.
QString UpperAscii(const QString& text);

// The comparison of a header click: -1, 0 or 1 for `column` 0..6.
int CompareClipRows(const TClipRow& a, const TClipRow& b, int column);
// The numbers sizes and dates sort by; texts that are none sort first.
qint64 ClipSizeKey(const QString& size);
qint64 ClipDateKey(const QString& stored);
