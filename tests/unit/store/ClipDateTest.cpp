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
