#pragma once
#include <QDateTime>
#include <QString>

// A clip's Date text: "mm/dd/yyyy", one space, the time in the user's long time format without
// a time-zone part. One function writes it and one reads it back.
QString FormatClipDate(const QDateTime& when);
// An invalid QDateTime when the text is not in that form.
QDateTime ParseClipDate(const QString& text);
// The time part's format, as both functions use it.
QString ClipTimeFormat();
