#include <gtest/gtest.h>

#include "store/ClipDate.h"

TEST(ClipDate, WrittenTextStartsWithTheUsDateAndReadsBack) {
    QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    QString text = FormatClipDate(when);
    EXPECT_TRUE(text.startsWith("03/07/2026 ")) << text.toStdString();
    EXPECT_EQ(ParseClipDate(text), when);
    EXPECT_FALSE(ParseClipDate("2026-03-07 14:05:09").isValid());
    EXPECT_FALSE(ParseClipDate("").isValid());
    EXPECT_FALSE(ClipTimeFormat().contains('t'));
}

// The quick reader must agree with the locale's parser wherever it gives an answer, and must
// give one for the usual formats, or sorting a large list falls back to the slow path.
TEST(ClipDate, QuickTimeReaderAgreesWithTheLocale) {
    struct Case {
        const char* locale;
        const char* format;
        bool quick;  // the quick reader handles this format
    };
    const Case formats[] = {
        {"C", "HH:mm:ss", true},        {"en_US", "h:mm:ss AP", true},
        {"en_US", "hh:mm:ss ap", true}, {"de_DE", "HH:mm:ss", true},
        {"fi_FI", "H.mm.ss", true},     {"C", "HH:mm:ss.zzz", false},
        {"C", "'at' HH:mm:ss", true},   {"C", "HH 'h' mm 'min' ss 's'", true},
        {"C", "yyyy HH:mm:ss", false},
    };
    const QTime times[] = {QTime(0, 0, 0),    QTime(0, 30, 5), QTime(9, 5, 7),   QTime(12, 0, 0),
                           QTime(12, 59, 59), QTime(13, 1, 2), QTime(23, 59, 59)};
    const char* const garbage[] = {"",
                                   "1",
                                   "25:00:00",
                                   "12:60:00",
                                   "ab:cd:ef",
                                   "12:00:00 XM",
                                   "12:00:00 extra",
                                   "0:00:00 PM",
                                   "13:00:00 AM",
                                   "1:2:3"};
    for (const Case& c : formats) {
        const QLocale locale(QString::fromLatin1(c.locale));
        const QString format = QString::fromLatin1(c.format);
        SCOPED_TRACE(std::string(c.locale) + " " + c.format);
        for (const QTime& t : times) {
            const QString text = locale.toString(t, format);
            const std::optional<QTime> quick = ParseClipTimeQuickly(text, format, locale);
            EXPECT_EQ(quick.has_value(), c.quick) << text.toStdString();
            if (quick) {
                EXPECT_EQ(*quick, locale.toTime(text, format)) << text.toStdString();
                EXPECT_EQ(*quick, QTime(t.hour(), t.minute(), t.second()));
            }
        }
        for (const char* g : garbage) {
            const QString text = QString::fromLatin1(g);
            const std::optional<QTime> quick = ParseClipTimeQuickly(text, format, locale);
            if (quick) {
                EXPECT_EQ(*quick, locale.toTime(text, format)) << g;
            }
        }
    }
}

TEST(ClipDate, DatesThatAreNoCalendarDaysAreRefused) {
    const QString time = QLocale::system().toString(QTime(10, 0, 0), ClipTimeFormat());
    EXPECT_FALSE(ParseClipDate("02/30/2026 " + time).isValid());
    EXPECT_FALSE(ParseClipDate("13/01/2026 " + time).isValid());
    EXPECT_FALSE(ParseClipDate("1/01/2026x " + time).isValid());
    EXPECT_EQ(ParseClipDate("02/28/2026 " + time), QDateTime(QDate(2026, 2, 28), QTime(10, 0)));
}

// Every locale's time format is read quickly, quoted texts ("AP 'ga' h:mm:ss"), letters and
// other scripts between the fields included: Qt 6.4's own parser reads past the end of its
// buffer on some of them (ee_GH).
TEST(ClipDate, EveryLocalesTimeIsReadQuickly) {
    const QTime times[] = {QTime(0, 0, 0), QTime(1, 7, 9), QTime(12, 30, 0), QTime(23, 59, 59)};
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        const QString format = ClipTimeFormatFor(locale);
        for (const QTime& t : times) {
            const QString text = locale.toString(t, format);
            EXPECT_EQ(ParseClipTimeQuickly(text, format, locale), t)
                << locale.name().toStdString() << " " << format.toStdString() << " "
                << text.toStdString();
        }
    }
}

// Locales with digits of their own write the time with them. Qt cannot read digits outside the
// 16-bit range back (Adlam), so without the quick reader such a user's dates were unreadable:
// never purged by age, unsortable.
TEST(ClipDate, TimesInTheLocalesOwnDigitsAreReadBack) {
    const char* const locales[] = {"ff_Adlm_GN", "ar_EG", "my_MM", "mr_IN"};
    const QTime times[] = {QTime(0, 0, 0), QTime(9, 5, 7), QTime(13, 5, 9), QTime(23, 59, 59)};
    for (const char* name : locales) {
        const QLocale locale{QString::fromLatin1(name)};
        const QString format = ClipTimeFormatFor(locale);
        for (const QTime& t : times) {
            const QString text = locale.toString(t, format);
            SCOPED_TRACE(std::string(name) + " " + text.toStdString());
            EXPECT_EQ(ParseClipTimeQuickly(text, format, locale), t);
        }
    }
    // Digits of another kind are refused as before.
    EXPECT_FALSE(ParseClipTimeQuickly(QString::fromUtf8("1²:00:00"), u"HH:mm:ss", QLocale::c()));
}
