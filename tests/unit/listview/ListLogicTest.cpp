// The rules of the clip list and viewer that need no window: icons, links, row comparisons,
// command states and picture fitting.
#include <gtest/gtest.h>

#include "store/ClipDate.h"
#include "ui/ClipList.h"
#include "ui/ClipViewer.h"

namespace {

TEST(ClipIcon, ChosenFromTrimmedTypeAndAddress) {
    struct Case {
        const char* type;
        const char* url;
        TClipIcon icon;
    };
    const Case cases[] = {
        {"Text", "", kTextIcon},           {"RTF", "", kTextIcon},
        {" Bitmap ", "", kBitmapIcon},     {"Drop Files", "", kDropFilesIcon},
        {"Metafile", "  ", kMetafileIcon}, {"Bitmap", "http://a.b/", kWebIcon},
        {"Drop Files", " x ", kWebIcon},   {"Something", "", kTextIcon},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipIconFor(QString::fromLatin1(c.type), QString::fromLatin1(c.url)), c.icon)
            << c.type << "|" << c.url;
    }
}

TEST(ClipLinks, DetectionAndDisplay) {
    EXPECT_TRUE(IsLinkText(QStringLiteral("http://example.com/x")));
    EXPECT_TRUE(IsLinkText(QStringLiteral("mailto:someone@example.com")));
    EXPECT_FALSE(IsLinkText(QStringLiteral("<a href=\"http://x\">x</a>")));
    EXPECT_FALSE(IsLinkText(QStringLiteral("plain words")));
    EXPECT_EQ(LinkDisplayText(QStringLiteral("https://example.com/x")),
              QStringLiteral("example.com/x"));
    EXPECT_EQ(LinkDisplayText(QStringLiteral("mailto:a@b.c")), QStringLiteral("a@b.c"));
}

TEST(ClipColor, StoredValueIsBlueGreenRed) {
    EXPECT_EQ(ColorFromBgr(kDefaultURLColor), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromBgr(0x0000ff), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromBgr(0x00ff00), QColor(0, 255, 0));
}

TClipRow RowWith(int column, const QString& text) {
    TClipRow r;
    switch (column) {
        case 0:
            r.Name = text;
            break;
        case 1:
            r.Size = text;
            break;
        case 2:
            r.Date = text;
            break;
        case 3:
            r.Window = text;
            break;
        case 4:
            r.Type = text;
            break;
        case 5:
            r.URL = text;
            break;
        default:
            r.HotkeyChars = text;
            break;
    }
    return r;
}

TEST(ClipRowCompare, EachColumnByItsKind) {
    const QString early = FormatClipDate(QDateTime(QDate(2024, 12, 31), QTime(23, 0, 0)));
    const QString late = FormatClipDate(QDateTime(QDate(2025, 1, 2), QTime(1, 0, 0)));
    struct Case {
        int column;
        QString a;
        QString b;
        int expected;
    };
    const Case cases[] = {
        {0, QStringLiteral("A"), QStringLiteral("b"), -1},  // case of a to z ignored
        {0, QStringLiteral("abc"), QStringLiteral("ABC"), 0},
        {0, QStringLiteral("\u00e9"), QStringLiteral("\u00c9"), 1},  // only ASCII is folded
        {1, QStringLiteral("9"), QStringLiteral("10"), -1},          // numbers, not text
        {1, QStringLiteral(" 10 "), QStringLiteral("10"), 0},
        {1, QStringLiteral("x"), QStringLiteral("0"), -1},  // unreadable sizes first
        {2, early, late, -1},                               // by time, not by text
        {2, QStringLiteral("garbage"), early, -1},
        {3, QStringLiteral("editor"), QStringLiteral("Browser"), 1},
        {4, QStringLiteral("Text"), QStringLiteral("RTF"), 1},
        {5, QStringLiteral("http://a"), QStringLiteral("HTTP://A"), 0},
        {6, QStringLiteral("1A"), QStringLiteral("4Z"), 1},  // "CTRL-ALT-A" > "ALT-Z"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareClipRows(RowWith(c.column, c.a), RowWith(c.column, c.b), c.column),
                  c.expected)
            << "column " << c.column << ": " << c.a.toStdString() << " vs " << c.b.toStdString();
        EXPECT_EQ(CompareClipRows(RowWith(c.column, c.b), RowWith(c.column, c.a), c.column),
                  -c.expected)
            << "reversed, column " << c.column;
    }
}

TEST(SelectionStates, NoRowDisablesAndEnablesChangeCase) {
    const TCommandStates s = SelectionCommandStates(std::nullopt, true);
    for (const char* name :
         {"tbProperties", "tbDelete", "mnuCopy", "popDetDel", "SaveAs2", "MergetoClip1",
          "SpellcheckClip1", "mnuProcessRules", "mnuViewHTML", "popViewasHTML", "mnuReplace"}) {
        ASSERT_TRUE(s.contains(QLatin1String(name))) << name;
        EXPECT_FALSE(s.value(QLatin1String(name))) << name;
    }
    EXPECT_TRUE(s.value(QStringLiteral("mnuChangeCase")));
}

TEST(SelectionStates, PicturesKeepTheTextCommandsAsTheyWere) {
    const TCommandStates text = SelectionCommandStates(QStringLiteral("RTF"), false);
    EXPECT_TRUE(text.value(QStringLiteral("tbReformat")));
    EXPECT_TRUE(text.value(QStringLiteral("mnuFindInClip")));
    EXPECT_FALSE(text.contains(QStringLiteral("mnuViewHTML")));  // no browser: untouched

    const TCommandStates withBrowser = SelectionCommandStates(QStringLiteral("Text"), true);
    EXPECT_TRUE(withBrowser.value(QStringLiteral("popViewasHTML")));

    const TCommandStates picture = SelectionCommandStates(QStringLiteral(" Bitmap"), true);
    EXPECT_TRUE(picture.value(QStringLiteral("tbDelete")));
    EXPECT_TRUE(picture.value(QStringLiteral("mnuProcessRules")));
    for (const char* name : {"tbReformat", "MergeClips1", "mnuChangeCase", "mnuViewHTML"}) {
        EXPECT_FALSE(picture.contains(QLatin1String(name))) << name;
    }
}

TEST(FitImageToPane, LargestWholePercentWithinMargins) {
    struct Case {
        QSize picture;
        QSize pane;
        QRect expected;
    };
    const Case cases[] = {
        // 40 percent: 400 x 200 inside 400 x 290.
        {{1000, 500}, {410, 300}, {2, 47, 400, 200}},
        // Smaller than the pane: never enlarged.
        {{100, 50}, {410, 300}, {152, 122, 100, 50}},
        // Exactly at the margins: kept at 100.
        {{400, 290}, {410, 300}, {2, 2, 400, 290}},
        // Height decides: 33 percent of 601 = 198.33 -> 198; 600 -> 198.
        {{600, 601}, {1000, 210}, {398, 3, 198, 198}},
        // 98 percent: 245 x 49; placement divisions truncate.
        {{250, 50}, {255, 100}, {2, 23, 245, 49}},
        // A pane smaller than its margins: the picture at 1 percent.
        {{300, 300}, {8, 8}, {0, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitImageToPane(c.picture, c.pane), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.pane.width() << "x"
            << c.pane.height();
    }
}

TEST(FitImageToPane, HalvesGoToTheEvenNeighbour) {
    // At 95 percent the height 28.5 rounds to 28, which fits under 38 - 10; rounding halves up
    // would give 29 and stop one percent later at 47 x 28.
    EXPECT_EQ(FitImageToPane({50, 30}, {200, 38}).size(), QSize(48, 28));
}

TEST(LinkInLine, AddressRunsToTheBlank) {
    EXPECT_EQ(LinkInLine(QStringLiteral("see http://example.com/a more")).start, 4);
    EXPECT_EQ(LinkInLine(QStringLiteral("see http://example.com/a more")).end, 24);
    EXPECT_EQ(LinkInLine(QStringLiteral("http://x.y")).end, 10);
    EXPECT_LT(LinkInLine(QStringLiteral("https://secure.example")).start, 0);
    EXPECT_LT(LinkInLine(QStringLiteral("no address")).start, 0);
}

}  // namespace
