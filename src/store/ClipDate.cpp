#include "ClipDate.h"

#include <QLocale>
#include <QRegularExpression>

QString ClipTimeFormatFor(const QLocale& locale) {
    QString f = locale.timeFormat(QLocale::LongFormat);
    // Drop the zone ("t", "tttt") with the blank before it: the text is local time.
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    f.remove(zone);
    f = f.trimmed();
    return f.isEmpty() ? QStringLiteral("HH:mm:ss") : f;
}

QString ClipTimeFormat() {
    static const QString format = ClipTimeFormatFor(QLocale::system());
    return format;
}

QString FormatClipDate(const QDateTime& when) {
    QLocale c = QLocale::system();
    return when.date().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char(' ') +
           c.toString(when.time(), ClipTimeFormat());
}

namespace {

// The letters Qt reads as fields other than hour, minute, second and AM/PM.
bool IsOtherField(QChar c) {
    switch (c.unicode()) {
        case u'd':
        case u'M':
        case u'y':
        case u'z':
        case u't':
        case u'x':
            return true;
        default:
            return false;
    }
}

// Digits of a field: exactly two for a doubled letter, one or two for a single one. Locales
// with digits of their own write those; Qt's parser cannot read the ones outside the 16-bit
// range (Adlam), so they are read here.
bool TakeNumber(QStringView text, qsizetype& at, bool twoDigits, int& value) {
    value = 0;
    int n = 0;
    while (at < text.size() && n < 2) {
        char32_t c = text[at].unicode();
        qsizetype width = 1;
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = int(c - u'0');
        } else if (c >= 0x80) {
            if (QChar::isHighSurrogate(c) && at + 1 < text.size() &&
                text[at + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[at], text[at + 1]);
                width = 2;
            }
            if (QChar::category(c) == QChar::Number_DecimalDigit) {
                digit = QChar::digitValue(c);
            }
        }
        if (digit < 0) {
            break;
        }
        value = value * 10 + digit;
        at += width;
        ++n;
    }
    return twoDigits ? n == 2 : n >= 1;
}

bool TakeText(QStringView text, qsizetype& at, const QString& word) {
    if (word.isEmpty() || !text.mid(at).startsWith(word, Qt::CaseInsensitive)) {
        return false;
    }
    at += word.size();
    return true;
}

// "MM/dd/yyyy" of plain ASCII digits.
std::optional<QDate> QuickDate(QStringView text) {
    if (text.size() != 10 || text[2] != QLatin1Char('/') || text[5] != QLatin1Char('/')) {
        return std::nullopt;
    }
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 3, 6};
    const int lengths[3] = {2, 2, 4};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const char16_t c = text[starts[p] + i].unicode();
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    }
    return QDate(parts[2], parts[0], parts[1]);
}

}  // namespace

std::optional<QTime> ParseClipTimeQuickly(QStringView text, QStringView format,
                                          const QLocale& locale) {
    int hour = -1, minute = 0, second = 0;
    bool twelveHour = false;
    std::optional<bool> pm;
    qsizetype at = 0;
    for (qsizetype f = 0; f < format.size();) {
        const QChar c = format[f];
        qsizetype run = 1;
        while (f + run < format.size() && format[f + run] == c) {
            ++run;
        }
        if (c == QLatin1Char('H') || c == QLatin1Char('h') || c == QLatin1Char('m') ||
            c == QLatin1Char('s')) {
            if (run > 2) {
                return std::nullopt;
            }
            int value = 0;
            if (!TakeNumber(text, at, run == 2, value)) {
                return std::nullopt;
            }
            if (c == QLatin1Char('H') || c == QLatin1Char('h')) {
                hour = value;
            } else if (c == QLatin1Char('m')) {
                minute = value;
            } else {
                second = value;
            }
            f += run;
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // "AP", "ap", "A" or "a": the locale's words for the two halves of the day.
            f += (f + 1 < format.size() && format[f + 1].toLower() == QLatin1Char('p')) ? 2 : 1;
            twelveHour = true;
            if (TakeText(text, at, locale.amText())) {
                pm = false;
            } else if (TakeText(text, at, locale.pmText())) {
                pm = true;
            } else {
                return std::nullopt;
            }
        } else if (c == QLatin1Char('\'')) {
            // Quoted text ("'kl'.", "AP 'ga' h:mm:ss"); two quotes stand for one.
            QString literal;
            qsizetype end = f + 1;
            if (end < format.size() && format[end] == QLatin1Char('\'')) {
                literal = QStringLiteral("'");
                end += 1;
            } else {
                while (end < format.size()) {
                    if (format[end] == QLatin1Char('\'')) {
                        if (end + 1 < format.size() && format[end + 1] == QLatin1Char('\'')) {
                            literal += QLatin1Char('\'');
                            end += 2;
                            continue;
                        }
                        ++end;
                        break;
                    }
                    literal += format[end++];
                }
            }
            if (!text.mid(at).startsWith(literal)) {
                return std::nullopt;
            }
            at += literal.size();
            f = end;
        } else if (IsOtherField(c)) {
            return std::nullopt;  // a field this reader does not know
        } else {
            // Any other character, letters and non-ASCII ones included, stands for itself.
            for (qsizetype i = 0; i < run; ++i, ++at) {
                if (at >= text.size() || text[at] != c) {
                    return std::nullopt;
                }
            }
            f += run;
        }
    }
    if (at != text.size() || hour < 0) {
        return std::nullopt;
    }
    if (twelveHour && pm) {
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        hour = (hour % 12) + (*pm ? 12 : 0);
    }
    if (!QTime::isValid(hour, minute, second)) {
        return std::nullopt;
    }
    return QTime(hour, minute, second);
}

std::optional<std::pair<QDate, QTime>> ParseClipDateParts(const QString& text) {
    int space = text.indexOf(QLatin1Char(' '));
    if (space != 10) {
        return std::nullopt;
    }
    static const QLocale system = QLocale::system();
    const QStringView view(text);
    if (const std::optional<QDate> date = QuickDate(view.left(10))) {
        if (const std::optional<QTime> time =
                ParseClipTimeQuickly(view.mid(11), ClipTimeFormat(), system)) {
            if (!date->isValid()) {
                return std::nullopt;
            }
            return std::make_pair(*date, *time);
        }
    }
    QDate date = QDate::fromString(text.left(10), QStringLiteral("MM/dd/yyyy"));
    QTime time = system.toTime(text.mid(11), ClipTimeFormat());
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return std::make_pair(date, time);
}

QDateTime ParseClipDate(const QString& text) {
    const auto parts = ParseClipDateParts(text);
    return parts ? QDateTime(parts->first, parts->second) : QDateTime();
}
