// Fuzzes the reading of clips' Date texts, which come back from a database file as any text.
// Besides crashes it checks that a date read is a valid one that is written and read back the
// same, that a date and time written are read back as they were (in the user's locale and in
// every locale Qt knows, with that locale's time format), and that the quick time reader
// agrees with the locale's own parser wherever both give an answer.
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "store/ClipDate.h"

namespace {

[[noreturn]] void Fail(const char* what, const QString& text, const QLocale& locale = {}) {
    std::fprintf(stderr, "%s: \"%s\" (locale %s, time format \"%s\")\n", what,
                 text.toUtf8().constData(), locale.name().toUtf8().constData(),
                 ClipTimeFormatFor(locale).toUtf8().constData());
    std::abort();
}

struct TLocaleFormat {
    QLocale locale;
    QString format;
};

const std::vector<TLocaleFormat>& Locales() {
    static const std::vector<TLocaleFormat> all = [] {
        std::vector<TLocaleFormat> list;
        for (const QLocale& l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                         QLocale::AnyTerritory)) {
            list.push_back({l, ClipTimeFormatFor(l)});
        }
        return list;
    }();
    return all;
}

// Any text as a stored date.
void CheckStoredText(const QString& text) {
    const auto parts = ParseClipDateParts(text);
    const QDateTime whole = ParseClipDate(text);
    if (!parts) {
        if (whole.isValid()) {
            Fail("the two readers disagree on a date", text);
        }
        return;
    }
    if (!parts->first.isValid() || !parts->second.isValid()) {
        Fail("an invalid date is read", text);
    }
    // Written in UTC, so no time-zone change can move the time.
    const QString again = FormatClipDate(QDateTime(parts->first, parts->second, QTimeZone::utc()));
    if (ParseClipDateParts(again) != parts) {
        Fail("a date read, written and read again changes", text);
    }
}

// A date and time from bytes, written and read back.
void CheckWrittenDate(const std::uint8_t* b) {
    const QDate date(1 + (b[0] | (b[1] << 8)) % 9999, 1 + b[2] % 12, 1 + b[3] % 31);
    const QTime time(b[4] % 24, b[5] % 60, b[6] % 60);
    if (!date.isValid()) {
        return;  // the 31st of a shorter month
    }
    const QString text = FormatClipDate(QDateTime(date, time, QTimeZone::utc()));
    const auto parts = ParseClipDateParts(text);
    if (!parts || parts->first != date || parts->second != time) {
        Fail("a date written is read back differently", text);
    }
    // The time part in another locale's format, which the quick reader must read back: Qt
    // 6.4's own parser cannot read some (Adlam digits) and reads past its buffer on others.
    const TLocaleFormat& lf = Locales()[(b[7] | (b[8] << 8)) % Locales().size()];
    const QString timeText = lf.locale.toString(time, lf.format);
    const std::optional<QTime> quick = ParseClipTimeQuickly(timeText, lf.format, lf.locale);
    if (quick != time) {
        Fail("a time written is read back differently", timeText, lf.locale);
    }
}

// Any text as a time in some locale's format.
void CheckQuickReader(const QString& text, const TLocaleFormat& lf) {
    const std::optional<QTime> quick = ParseClipTimeQuickly(text, lf.format, lf.locale);
    // Qt 6.4's parser reads past the end of a buffer on this locale's AM/PM texts.
    if (!quick || lf.locale.name() == QLatin1String("ee_GH")) {
        return;
    }
    const QTime qt = lf.locale.toTime(text, lf.format);
    if (qt.isValid() && *quick != qt) {
        Fail("the quick time reader and the locale's disagree", text, lf.locale);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckStoredText(text);
    if (size >= 9) {
        CheckWrittenDate(data);
    }
    if (size >= 2) {
        const TLocaleFormat& lf = Locales()[(data[0] | (data[1] << 8)) % Locales().size()];
        CheckQuickReader(text.mid(11), lf);  // the time part of a stored date
        CheckQuickReader(QString::fromUtf8(reinterpret_cast<const char*>(data + 2),
                                           static_cast<qsizetype>(size - 2)),
                         lf);
    }
    return 0;
}
