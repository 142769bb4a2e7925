#include <gtest/gtest.h>

#include <QStringList>

#include "rules/Replacements.h"

namespace {

class RecordingMessages : public IRuleMessages {
  public:
    void ShowError(const QString& message) override { shown << message; }
    QStringList shown;
};

QString Apply(const QString& subject, const QString& patterns, const QString& replacements) {
    RecordingMessages messages;
    const std::optional<QString> out = ApplyReplacements(subject, patterns, replacements, messages);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("|").toStdString();
    EXPECT_TRUE(out.has_value());
    return out.value_or(QStringLiteral("<failed>"));
}

struct ReplaceCase {
    const char* what;
    QString subject;
    QString patterns;
    QString replacements;
    QString expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.what;
}

class ReplaceTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTable, GivesTheExpectedText) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(Apply(c.subject, c.patterns, c.replacements), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Matching, ReplaceTable,
    ::testing::Values(
        ReplaceCase{"every match replaced", "a-a-a", "a", "b", "b-b-b"},
        ReplaceCase{"each pattern works on the previous result", "a", "a\rb\r", "b\rc\r", "c"},
        ReplaceCase{"fewer replacements remove the rest", "abc", "a\rb\rc\r", "1\r2\r", "12"},
        ReplaceCase{"no replacements at all", "abc", "b", "", "ac"},
        ReplaceCase{"caseless", "Hello HELLO", "hello", "hi", "hi hi"},
        ReplaceCase{"caseless beyond ASCII", QString::fromUtf8("Ärger ärger"),
                    QString::fromUtf8("ä"), "ae", "aerger aerger"},
        ReplaceCase{"dot matches line breaks", "start\r\nmiddle\nend", "start.*end", "X", "X"},
        ReplaceCase{"anchors hold for the whole text only", "one\ntwo", "^two", "X", "one\ntwo"},
        ReplaceCase{"caret at the start", "one\ntwo", "^one", "X", "X\ntwo"},
        ReplaceCase{"lines split at CR, LF and CR LF", "abcd", "a\r\nb\nc\rd", "1\n2\r\n3\r4",
                    "1234"},
        ReplaceCase{"a blank pattern line changes nothing", "abc", "\rb\r", "X\rY\r", "aYc"},
        ReplaceCase{"empty pattern changes nothing", "abc", "", "X", "abc"},
        ReplaceCase{"only-empty matches change nothing", "abc", "x*", "X", "abc"},
        ReplaceCase{"lookahead alone changes nothing", "abc", "(?=b)", "X", "abc"},
        ReplaceCase{"word boundary changes nothing", "ab cd", "\\b", "|", "ab cd"},
        ReplaceCase{"optional pattern replaces its non-empty matches", "baaac", "a*", "X", "bXc"},
        ReplaceCase{"an empty alternative gives way to a real one", "b", "x*|b", "X", "X"},
        ReplaceCase{"non-overlapping, left to right", "aaaa", "aa", "b", "bb"},
        ReplaceCase{"whole emoji is one character", QString::fromUtf8("x😀y"), "x.y", "ok", "ok"},
        ReplaceCase{"surrogate pair replaced once", QString::fromUtf8("😀😀"), ".", "-", "--"}));

INSTANTIATE_TEST_SUITE_P(
    Syntax, ReplaceTable,
    ::testing::Values(
        ReplaceCase{"numbered group, caseless", "hello", "(H)ello", "$1i", "hi"},
        ReplaceCase{"whole match", "cat", "a", "[$0]", "c[a]t"},
        ReplaceCase{"groups swapped", "john smith", "(\\w+) (\\w+)", "$2, $1", "smith, john"},
        ReplaceCase{"number above the group count is literal", "ab", "(a)b", "$2|$10|$1",
                    "$2|$10|a"},
        ReplaceCase{"all digits read as one number", "abcdefghijk",
                    "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "$11$10$1", "kja"},
        ReplaceCase{"leading zeros", "ab", "(a)b", "$01", "a"},
        ReplaceCase{"huge number is literal", "ab", "(a)b", "$99999999999999999999999",
                    "$99999999999999999999999"},
        ReplaceCase{"unset group is empty", "b", "(a)?b", "[$1]", "[]"},
        ReplaceCase{"named group", "2024-05", "(?<y>\\d+)-(?<m>\\d+)", "$<m>/$<y>", "05/2024"},
        ReplaceCase{"undefined name is literal", "ab", "(?<x>a)b", "$<y>$<x>", "$<y>a"},
        ReplaceCase{"empty name is literal", "ab", "ab", "$<>", "$<>"},
        ReplaceCase{"unclosed name is literal", "ab", "(?<x>a)b", "$<x", "$<x"},
        ReplaceCase{"dollar before other text", "ab", "ab", "$x $ $$", "$x $ $$"},
        ReplaceCase{"dollar at the end", "ab", "ab", "cost$", "cost$"},
        ReplaceCase{"control escapes", "x", "x", "\\a\\b\\e\\f\\n\\r\\t\\v",
                    QString::fromUtf8("\x07\x08\x1b\x0c\n\r\t\x0b")},
        ReplaceCase{"hex escapes take one or two digits", "x", "x", "\\x41\\x4g\\x7e7",
                    QString::fromUtf8("A\x04g~7")},
        ReplaceCase{"hex escape without digits", "x", "x", "\\xZ", "xZ"},
        ReplaceCase{"escaped dollar and backslash", "ab", "(a)b", "\\$1\\\\", "$1\\"},
        ReplaceCase{"backslash before other characters", "x", "x", "\\q\\<\\1", "q<1"},
        ReplaceCase{"trailing backslash", "x", "x", "end\\", "end\\"},
        ReplaceCase{"line break escapes make a multi-line result", "a;b", ";", "\\r\\n",
                    "a\r\nb"}));

TEST(Replacements, PatternThatDoesNotCompileReportsOnceAndEndsTheWork) {
    RecordingMessages messages;
    const std::optional<QString> out =
        ApplyReplacements("abc", "a\r(\r[z\r", "1\r2\r3\r", messages);
    EXPECT_FALSE(out.has_value());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first(), "Regular Expression pattern not compiled");
}

TEST(Replacements, LoneSurrogatesNeitherCrashNorStopOtherMatches) {
    QString subject = QStringLiteral("a");
    subject += QChar(0xD800);  // high surrogate without its pair
    subject += QStringLiteral("b");
    subject += QChar(0xDC00);  // low surrogate alone
    subject += QStringLiteral("a");
    EXPECT_EQ(Apply(subject, "a", "x"), QString("x") + QChar(0xD800) + "b" + QChar(0xDC00) + "x");
    // A lone unit counts as one character, and a group hands it back unchanged.
    EXPECT_EQ(Apply(subject, "(.)b(.)", "<$2$1>"),
              QString("a<") + QChar(0xDC00) + QChar(0xD800) + ">a");
}

TEST(Replacements, PatternWithALoneSurrogateIsReportedNotCompiled) {
    RecordingMessages messages;
    EXPECT_FALSE(ApplyReplacements("abc", QString(QChar(0xD800)), "x", messages).has_value());
    EXPECT_EQ(messages.shown, QStringList{kPatternNotCompiled});
}

TEST(Replacements, RunawayBacktrackingHitsTheLimitAndLeavesThatPatternOut) {
    const QString subject = QString(5000, u'a') + "b";
    RecordingMessages messages;
    const std::optional<TReplaceResult> out =
        ApplyReplacementsEx(subject, "(a+)+$\rb\r", "X\rB\r", messages);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(out->limitedPatterns, QList<int>{0});
    // The catastrophic pattern replaced nothing; the next one still ran.
    EXPECT_EQ(out->text, QString(5000, u'a') + "B");
}

TEST(Replacements, DepthLimitStopsDeepGroupRepetition) {
    const QString subject = QString(2000, u'a');
    RecordingMessages messages;
    TMatchLimits tight;
    tight.depthLimit = 100;
    const std::optional<TReplaceResult> out =
        ApplyReplacementsEx(subject, "(a|b)+$", "X", messages, tight);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->limitedPatterns, QList<int>{0});
    EXPECT_EQ(out->text, subject);
    // The normal limits leave room for a group repeated over the whole clip.
    const std::optional<TReplaceResult> normal =
        ApplyReplacementsEx(subject, "(a|b)+$", "X", messages);
    ASSERT_TRUE(normal.has_value());
    EXPECT_TRUE(normal->limitedPatterns.isEmpty());
    EXPECT_EQ(normal->text, "X");
}

TEST(Replacements, LimitedPatternKeepsTextUnchangedEvenAfterEarlierMatches) {
    // The first matches succeed cheaply, a later attempt explodes: nothing of it is kept.
    const QString subject = "ok ok " + QString(30, u'a') + "!";
    RecordingMessages messages;
    TMatchLimits tight;
    tight.matchLimit = 10'000;
    const std::optional<TReplaceResult> out =
        ApplyReplacementsEx(subject, "ok|(a|aa)+$", "X", messages, tight);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->limitedPatterns, QList<int>{0});
    EXPECT_EQ(out->text, subject);
}

TEST(Replacements, LongTextWithManyMatchesIsNotLimited) {
    QString subject;
    for (int i = 0; i < 20000; ++i) {
        subject += QStringLiteral("word%1 ").arg(i % 10);
    }
    RecordingMessages messages;
    const std::optional<TReplaceResult> out =
        ApplyReplacementsEx(subject, "word(\\d)", "w$1", messages);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->limitedPatterns.isEmpty());
    EXPECT_TRUE(out->text.startsWith("w0 w1 w2 "));
    EXPECT_EQ(out->text.size(), subject.size() - 3 * 20000);
}

TEST(RuleLines, SplitAndPatternPresence) {
    EXPECT_EQ(SplitRuleLines("a\rb\r"), (QStringList{"a", "b"}));
    EXPECT_EQ(SplitRuleLines("a\r\n\r\nb"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(SplitRuleLines("a\n\r"), (QStringList{"a", ""}));
    EXPECT_EQ(SplitRuleLines(""), QStringList{});
    EXPECT_EQ(SplitRuleLines("\r"), QStringList{""});
    EXPECT_FALSE(HasSearchPatterns(""));
    EXPECT_FALSE(HasSearchPatterns("\r\r\n"));
    EXPECT_TRUE(HasSearchPatterns("\rx\r"));
}

}  // namespace
