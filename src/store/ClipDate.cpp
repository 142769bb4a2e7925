#include "ClipDate.h"

#include <QLocale>
#include <QRegularExpression>

QString ClipTimeFormat() {
    static const QString format = [] {
        QString f = QLocale::system().timeFormat(QLocale::LongFormat);
        // Drop the zone ("t", "tttt") with the blank before it: the text is local time.
        static const QRegularExpression zone(QStringLiteral("\\s*t+"));
        f.remove(zone);
        f = f.trimmed();
        return f.isEmpty() ? QStringLiteral("HH:mm:ss") : f;
    }();
    return format;
}

QString FormatClipDate(const QDateTime& when) {
    QLocale c = QLocale::system();
    return when.date().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char(' ') +
           c.toString(when.time(), ClipTimeFormat());
}

QDateTime ParseClipDate(const QString& text) {
    int space = text.indexOf(QLatin1Char(' '));
    if (space != 10) {
        return {};
    }
    QDate date = QDate::fromString(text.left(10), QStringLiteral("MM/dd/yyyy"));
    QTime time = QLocale::system().toTime(text.mid(11), ClipTimeFormat());
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    return QDateTime(date, time);
}
