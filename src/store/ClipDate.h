#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>
#include <utility>

// A clip's Date text: "mm/dd/yyyy", one space, the time in the user's long time format without
// a time-zone part. One function writes it and one reads it back.
QString FormatClipDate(const QDateTime& when);
// An invalid QDateTime when the text is not in that form.
QDateTime ParseClipDate(const QString& text);
// The same without making a local date-time of it, which asks the time-zone rules each time.
std::optional<std::pair<QDate, QTime>> ParseClipDateParts(const QString& text);
// The time part's format, as both functions use it.
QString ClipTimeFormat();
// The same for another locale.
QString ClipTimeFormatFor(const QLocale& locale);

// Reading the time part the quick way, for formats made of hour, minute, second and AM/PM
// fields between fixed characters: sorting and purging read every stored date, and the
// locale's general parser costs microseconds each. nullopt when the format has other fields
// or the text does not fit; the caller then asks the locale.
std::optional<QTime> ParseClipTimeQuickly(QStringView text, QStringView format,
                                          const QLocale& locale);
