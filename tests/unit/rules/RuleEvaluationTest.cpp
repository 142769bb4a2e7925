#include <QStringList>

#include "RulesFixture.h"

namespace {

TRuleClip TextClip(const QString& text, const QString& title = "Untitled - Editor",
                   const QString& url = "", const QString& name = "") {
    TRuleClip c;
    c.name = name.isEmpty() ? text.left(200) : name;
    c.windowTitle = title;
    c.kind = kKindText;
    c.plainText = text;
    c.url = url;
    return c;
}

TRuleClip PictureClip() {
    TRuleClip c;
    c.name = "Image 10 x 20";
    c.windowTitle = "Paint";
    c.kind = kKindPicture;
    return c;
}

struct ConditionCase {
    const char* what;
    QString field;
    QString op;
    QString value;
    TRuleClip clip;
    bool matches;
};

void PrintTo(const ConditionCase& c, std::ostream* os) {
    *os << c.what;
}

class ConditionTable : public RulesStoreTest,
                       public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTable, OneRuleDecidesWhetherTheClipIsTransferred) {
    const ConditionCase& c = GetParam();
    AddRule(Simple("only", c.field, c.op, c.value));
    SetOrder({"only"});
    const TRuleOutcome out = Evaluate(c.clip);
    EXPECT_EQ(out.categoryId, c.matches ? "3" : kDefault) << c.what;
    EXPECT_EQ(out.matchedRule, c.matches ? "only" : "") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ConditionTable,
    ::testing::Values(
        ConditionCase{"text contains, any letter case", "0", "0", "abc", TextClip("xxABCyy"), true},
        ConditionCase{"text contains misses", "0", "0", "abd", TextClip("xxABCyy"), false},
        ConditionCase{"equal does not ignore a trailing line break", "0", "2", "abc",
                      TextClip("abc\r\n"), false},
        ConditionCase{"value is trimmed, subject is not", "0", "2", "  abc \t\r\n", TextClip("ABC"),
                      true},
        ConditionCase{"untrimmed subject differs", "0", "2", "abc", TextClip(" abc"), false},
        ConditionCase{"picture has no text: does not contain holds", "0", "1", "x", PictureClip(),
                      true},
        ConditionCase{"picture has no text: contains fails", "0", "0", "x", PictureClip(), false},
        ConditionCase{"window contains lower-case word", "1", "0", "notepad",
                      TextClip("t", "Untitled - NoTePaD"), true},
        ConditionCase{"accented capital is not folded", "1", "0", "CAFÉ",
                      TextClip("t", "café menu"), false},
        ConditionCase{"ASCII letters fold around an accented capital", "1", "0", "CAFÉ",
                      TextClip("t", "cafÉ Menu"), true},
        ConditionCase{"URL does not contain, clip without URL", "2", "1", "example", TextClip("t"),
                      true},
        ConditionCase{"URL contains", "2", "0", "EXAMPLE.org",
                      TextClip("t", "w", "https://example.org/a"), true},
        ConditionCase{"empty value never contained", "0", "0", "", TextClip("abc"), false},
        ConditionCase{"empty value never contained (blank)", "0", "0", "   ", TextClip("abc"),
                      false},
        ConditionCase{"does not contain an empty value", "0", "1", "", TextClip("abc"), true},
        ConditionCase{"URL equals empty value when absent", "2", "2", "", TextClip("t"), true},
        ConditionCase{"name not equal, case differs only", "3", "3", "foo",
                      TextClip("t", "w", "", "FOO"), false},
        ConditionCase{"name not equal", "3", "3", "foo", TextClip("t", "w", "", "bar"), true},
        ConditionCase{"unknown operation", "0", "9", "abc", TextClip("abc"), false},
        ConditionCase{"dash operation on a text field", "0", "-", "abc", TextClip("abc"), false},
        ConditionCase{"unknown field", "8", "0", "abc", TextClip("abc"), false},
        ConditionCase{"dash field", "-", "-", "", TextClip("abc"), false},
        ConditionCase{"two-character field", "00", "0", "abc", TextClip("abc"), false}));

struct KindCase {
    QString field;
    int kind;
    bool matches;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << "field " << c.field.toStdString() << " kind " << c.kind;
}

class KindTable : public RulesStoreTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTable, TypeFieldsCompareTheClipKindOnly) {
    const KindCase& c = GetParam();
    // Operation and value are ignored for type fields.
    AddRule(Simple("kind", c.field, "-", "whatever"));
    SetOrder({"kind"});
    TRuleClip clip = TextClip("whatever");
    clip.kind = c.kind;
    EXPECT_EQ(Evaluate(clip).categoryId, c.matches ? "3" : kDefault)
        << "field " << c.field.toStdString() << " kind " << c.kind;
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTable,
                         ::testing::Values(KindCase{"4", 4, true}, KindCase{"4", 5, false},
                                           KindCase{"5", 5, true}, KindCase{"5", 4, false},
                                           KindCase{"6", 6, true}, KindCase{"6", 7, false},
                                           KindCase{"7", 7, true}, KindCase{"7", 6, false}));

TEST(ClipKind, FollowsTheStoredType) {
    EXPECT_EQ(ClipKindForType("Text"), 4);
    EXPECT_EQ(ClipKindForType("RTF"), 5);
    EXPECT_EQ(ClipKindForType("Bitmap"), 6);
    EXPECT_EQ(ClipKindForType("Metafile"), 6);
    EXPECT_EQ(ClipKindForType("Drop Files"), 7);
    EXPECT_EQ(ClipKindForType("text"), 0);
}

struct LogicCase {
    const char* what;
    QString logic;
    bool first;   // clip satisfies condition 1 (window contains "mail")
    bool second;  // clip satisfies condition 2 (name does not contain "secret")
    bool matches;
};

void PrintTo(const LogicCase& c, std::ostream* os) {
    *os << c.what;
}

class LogicTable : public RulesStoreTest, public ::testing::WithParamInterface<LogicCase> {};

TEST_P(LogicTable, ConditionsCombineByLogicCode) {
    const LogicCase& c = GetParam();
    TRuleRecord r = Simple("logic", "1", "0", "mail");
    r.Field2 = "3";
    r.Op2 = "1";
    r.Val2 = "secret";
    r.Logic = c.logic;
    AddRule(r);
    SetOrder({"logic"});
    const TRuleClip clip = TextClip("body", c.first ? "Inbox - Mail" : "Editor", "",
                                    c.second ? "greeting" : "my SECRET note");
    EXPECT_EQ(Evaluate(clip).categoryId, c.matches ? "3" : kDefault) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Logic, LogicTable,
                         ::testing::Values(LogicCase{"first alone, second ignored", "0", true,
                                                     false, true},
                                           LogicCase{"first alone fails", "0", false, true, false},
                                           LogicCase{"and, both", "1", true, true, true},
                                           LogicCase{"and, second fails", "1", true, false, false},
                                           LogicCase{"and, first fails", "1", false, true, false},
                                           LogicCase{"or, second only", "2", false, true, true},
                                           LogicCase{"or, first only", "2", true, false, true},
                                           LogicCase{"or, neither", "2", false, false, false},
                                           LogicCase{"unknown logic", "3", true, true, false},
                                           LogicCase{"empty logic", "", true, true, false}));

TEST_F(RulesStoreTest, MatchingRuleCarriesItsActions) {
    TRuleRecord r = Simple("act", "0", "0", "order", " 3 \r\n");
    r.Prompt = "1";
    r.PasteWin = "Orders - Sheet";
    r.RepSrc = "o\r";
    r.RepNew = "0\r";
    AddRule(r);
    SetOrder({"act"});
    const TRuleOutcome out = Evaluate(TextClip("new order 7"));
    EXPECT_EQ(out.categoryId, "3");
    EXPECT_FALSE(out.ignore);
    EXPECT_TRUE(out.prompt);
    EXPECT_EQ(out.pasteWindow, "Orders - Sheet");
    EXPECT_EQ(out.searchPatterns, "o\r");
    EXPECT_EQ(out.replacements, "0\r");
}

TEST_F(RulesStoreTest, EmptyOrBlankTargetIgnoresTheClip) {
    AddRule(Simple("drop", "0", "0", "password", " \t"));
    SetOrder({"drop"});
    const TRuleOutcome out = Evaluate(TextClip("my password"));
    EXPECT_TRUE(out.ignore);
    EXPECT_FALSE(out.prompt);
    // A transfer with a target is never an ignore.
    AddRule(Simple("keep", "0", "0", "user", "4"));
    SetOrder({"keep", "drop"});
    const TRuleOutcome kept = Evaluate(TextClip("user and password"));
    EXPECT_FALSE(kept.ignore);
    EXPECT_EQ(kept.categoryId, "4");
}

TEST_F(RulesStoreTest, OnlyTheFirstMatchingRuleInTheOrderActs) {
    TRuleRecord a = Simple("A", "0", "0", "x", "3");
    a.PasteWin = "Window A";
    TRuleRecord b = Simple("B", "0", "0", "x", "4");
    b.PasteWin = "Window B";
    b.RepSrc = "x";
    b.RepNew = "y";
    b.Prompt = "1";
    AddRule(a);
    AddRule(b);

    SetOrder({"A", "B"});
    TRuleOutcome out = Evaluate(TextClip("x"));
    EXPECT_EQ(out.categoryId, "3");
    EXPECT_EQ(out.pasteWindow, "Window A");
    EXPECT_TRUE(out.searchPatterns.isEmpty());
    EXPECT_FALSE(out.prompt);

    SetOrder({"B", "A"});
    out = Evaluate(TextClip("x"));
    EXPECT_EQ(out.categoryId, "4");
    EXPECT_EQ(out.pasteWindow, "Window B");
    EXPECT_EQ(out.searchPatterns, "x");
    EXPECT_TRUE(out.prompt);
}

TEST_F(RulesStoreTest, NoMatchGoesToDefaultWithNothingElse) {
    TRuleRecord last = Simple("last", "0", "0", "nomatch", "3");
    last.PasteWin = "Somewhere";
    last.RepSrc = "a";
    last.RepNew = "b";
    last.Prompt = "1";
    AddRule(last);
    SetOrder({"last"});
    const TRuleOutcome out = Evaluate(TextClip("plain words"));
    EXPECT_EQ(out.categoryId, kDefault);
    EXPECT_FALSE(out.ignore);
    EXPECT_FALSE(out.prompt);
    EXPECT_TRUE(out.pasteWindow.isEmpty());
    EXPECT_TRUE(out.searchPatterns.isEmpty());
    EXPECT_TRUE(out.replacements.isEmpty());
    EXPECT_TRUE(out.matchedRule.isEmpty());
}

TEST_F(RulesStoreTest, OnlyRulesNamedInTheOrderAreLookedUpExactly) {
    AddRule(Simple("Rule A", "0", "0", "x", "3"));
    AddRule(Simple("unlisted", "0", "0", "x", "4"));
    AddRule(Simple("second", "0", "0", "x", "4"));
    // A name with no row and a name in another letter case are skipped silently.
    SetOrder({"ghost", "rule a", "", "second"});
    EXPECT_EQ(Evaluate(TextClip("x")).matchedRule, "second");
    SetOrder({"ghost", "Rule A", "second"});
    EXPECT_EQ(Evaluate(TextClip("x")).matchedRule, "Rule A");
    SetOrder({});
    EXPECT_EQ(Evaluate(TextClip("x")).categoryId, kDefault);
}

TEST_F(RulesStoreTest, RuleNamesAreBoundNotSpliced) {
    const QString nasty = "x' OR Name LIKE '%";
    AddRule(Simple("victim", "0", "0", "x", "4"));
    AddRule(Simple(nasty, "0", "0", "x", "3"));
    SetOrder({"x"});
    EXPECT_TRUE(Evaluate(TextClip("x")).matchedRule.isEmpty());
    SetOrder({nasty});
    EXPECT_EQ(Evaluate(TextClip("x")).categoryId, "3");
}

TEST_F(RulesStoreTest, OrderAcceptsAnyLineBreak) {
    AddRule(Simple("one", "0", "0", "nomatch", "3"));
    AddRule(Simple("two", "0", "0", "x", "4"));
    store.PutSetting("RuleSeq", "one\ntwo");
    EXPECT_EQ(Evaluate(TextClip("x")).matchedRule, "two");
    store.PutSetting("RuleSeq", "one\rtwo\r");
    EXPECT_EQ(Evaluate(TextClip("x")).matchedRule, "two");
}

TEST_F(RulesStoreTest, SwitchedOffRulesSendEverythingToDefault) {
    TRuleRecord r = Simple("all", "4", "-", "", "3");
    r.PasteWin = "Target";
    r.Prompt = "1";
    AddRule(r);
    AddRule(Simple("ignore", "6", "-", "", ""));
    SetOrder({"all", "ignore"});
    EXPECT_TRUE(rules.Enabled());
    EXPECT_FALSE(rules.ToggleRules());
    TRuleOutcome out = Evaluate(TextClip("x"));
    EXPECT_EQ(out.categoryId, kDefault);
    EXPECT_TRUE(out.pasteWindow.isEmpty());
    EXPECT_FALSE(out.prompt);
    EXPECT_FALSE(Evaluate(PictureClip()).ignore);
    EXPECT_TRUE(rules.ToggleRules());
    out = Evaluate(TextClip("x"));
    EXPECT_EQ(out.categoryId, "3");
    EXPECT_TRUE(Evaluate(PictureClip()).ignore);
}

TEST_F(RulesStoreTest, ImageRuleMatchesPicturesOnly) {
    AddRule(Simple("img", "6", "-", "", "4"));
    SetOrder({"img"});
    EXPECT_EQ(Evaluate(PictureClip()).categoryId, "4");
    TRuleClip rich = TextClip("x");
    rich.kind = kKindRichText;
    EXPECT_EQ(Evaluate(rich).categoryId, kDefault);
    TRuleClip files = TextClip("/a\r\n");
    files.kind = kKindDropFiles;
    EXPECT_EQ(Evaluate(files).categoryId, kDefault);
}

TEST_F(RulesStoreTest, TargetOfADeletedCategoryFallsBackToDefault) {
    AddRule(Simple("gone", "0", "0", "x", "99"));
    SetOrder({"gone"});
    const TRuleOutcome out = Evaluate(TextClip("x"));
    EXPECT_FALSE(out.ignore);
    EXPECT_EQ(out.categoryId, kDefault);
    EXPECT_EQ(out.matchedRule, "gone");

    store.Execute("DELETE FROM CATEGORIES WHERE ROWID = 3");
    AddRule(Simple("was work", "0", "0", "y", "3"));
    SetOrder({"was work"});
    EXPECT_EQ(Evaluate(TextClip("y")).categoryId, kDefault);
}

TEST_F(RulesStoreTest, TargetIdIsNormalisedAndANameIsResolved) {
    AddRule(Simple("padded", "0", "0", "p", "004"));
    AddRule(Simple("by name", "0", "0", "n", " Other "));
    AddRule(Simple("unknown name", "0", "0", "u", "Nowhere"));
    SetOrder({"padded", "by name", "unknown name"});
    EXPECT_EQ(Evaluate(TextClip("p")).categoryId, "4");
    EXPECT_EQ(Evaluate(TextClip("n")).categoryId, "4");
    EXPECT_EQ(Evaluate(TextClip("u")).categoryId, kDefault);
}

TEST(RuleText, AsciiUpperAndTrim) {
    EXPECT_EQ(AsciiUpper(QString::fromUtf8("abz-äé-ÄZ1")), QString::fromUtf8("ABZ-äé-ÄZ1"));
    EXPECT_EQ(TrimControls(QString::fromUtf8(" \t\x01 a b \r\n\x7f")), "a b");
    EXPECT_EQ(TrimControls("   "), "");
}

}  // namespace
