#include <gtest/gtest.h>

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "support/TestSupport.h"
#include "tools/TextTransforms.h"

using tools::TCaseConversion;

namespace {

struct CaseCase {
    TCaseConversion how;
    const char16_t* input;
    const char16_t* expected;
};

TEST(CaseConversion, OnlyAsciiLettersChange) {
    const CaseCase cases[] = {
        {TCaseConversion::Mixed, u"hELLO wORLD", u"Hello World"},
        {TCaseConversion::Mixed, u"don't stop", u"Don'T Stop"},
        {TCaseConversion::Mixed, u"2nd place", u"2Nd Place"},
        {TCaseConversion::Mixed, u"mc-donald", u"Mc-Donald"},
        {TCaseConversion::Mixed, u"ÉCOLE normale", u"ÉCole Normale"},
        {TCaseConversion::Mixed, u"", u""},
        {TCaseConversion::Upper, u"straße é x1", u"STRAßE é X1"},
        {TCaseConversion::Lower, u"ÀBC Déf", u"Àbc déf"},
        {TCaseConversion::Toggle, u"aBc É1z", u"AbC É1Z"},
    };
    for (const CaseCase& c : cases) {
        const QString input = QString::fromUtf16(c.input);
        EXPECT_EQ(tools::ConvertCase(input, c.how), QString::fromUtf16(c.expected))
            << input.toStdString();
    }
}

QString Reformatted(const QString& text) {
    QTextDocument doc;
    doc.setPlainText(text);
    tools::ReformatDocument(doc);
    return doc.toPlainText();
}

TEST(Reformat, CollapsesBlanksAndJoinsIndentedLines) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a   b"), QStringLiteral("a b")},
        {QStringLiteral("   x"), QStringLiteral("  x")},
        {QStringLiteral("one\n two"), QStringLiteral("one two")},
        {QStringLiteral("one\n   two\nthree"), QStringLiteral("one two\nthree")},
        // Blanks before a removed line end were already passed by the scan.
        {QStringLiteral("a  \n b"), QStringLiteral("a  b")},
        {QStringLiteral("a\n\n c"), QStringLiteral("a\n c")},
        {QStringLiteral(" "), QStringLiteral(" ")},
        {QString(), QString()},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(Reformatted(input), expected) << input.toStdString();
    }
}

TEST(Reformat, IsOneUndoStep) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("a   b\n c"));
    doc.clearUndoRedoStacks();
    tools::ReformatDocument(doc);
    ASSERT_EQ(doc.toPlainText(), QStringLiteral("a b c"));
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("a   b\n c"));
}

TEST(CaseConversion, SelectionOnlyAndWholeText) {
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("xx aBc yy"));
    QTextCursor c = editor.textCursor();
    c.setPosition(3);
    c.setPosition(6, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    QTextCursor italic(editor.document());
    italic.setPosition(3);
    italic.setPosition(4, QTextCursor::KeepAnchor);
    QTextCharFormat slanted;
    slanted.setFontItalic(true);
    italic.mergeCharFormat(slanted);
    tools::ApplyCaseConversion(editor, TCaseConversion::Toggle);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("xx AbC yy"));
    // The replacement takes the format of the selection's first character.
    QTextCursor probe(editor.document());
    probe.setPosition(6);
    EXPECT_TRUE(probe.charFormat().fontItalic());
    probe.setPosition(8);
    EXPECT_FALSE(probe.charFormat().fontItalic());

    c.clearSelection();
    editor.setTextCursor(c);
    editor.setHtml(QStringLiteral("<b>bold</b> line<p>two</p>"));
    tools::ApplyCaseConversion(editor, TCaseConversion::Upper);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("BOLD LINE\nTWO"));
    // A whole-text conversion leaves plain text.
    QTextCursor first(editor.document());
    first.setPosition(1);
    EXPECT_NE(first.charFormat().fontWeight(), QFont::Bold);
}

TEST(ReformatBackup, RestoresExactContentAndRemovesFile) {
    testsupport::TempDir dir;
    tools::TReformatBackup backup(dir.Path());
    EXPECT_EQ(backup.Path(), dir.File(QStringLiteral("bak.tmp")));
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("keep  bold\n joined"));
    QTextCursor bold(editor.document());
    bold.setPosition(6);
    bold.setPosition(10, QTextCursor::KeepAnchor);
    QTextCharFormat heavy;
    heavy.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(heavy);

    ASSERT_EQ(tools::Reformat(editor, backup), QString());
    EXPECT_TRUE(backup.Exists());
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("keep bold joined"));

    ASSERT_TRUE(backup.Restore(*editor.document()));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("keep  bold\n joined"));
    QTextCursor onBold(editor.document());
    onBold.setPosition(8);
    EXPECT_EQ(onBold.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(backup.Exists());
    EXPECT_FALSE(backup.Restore(*editor.document()));
}

TEST(ReformatBackup, UnwritableFolderLeavesEditorUnchanged) {
    testsupport::TempDir dir;
    tools::TReformatBackup backup(dir.File(QStringLiteral("missing/folder")));
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("a   b"));
    EXPECT_FALSE(tools::Reformat(editor, backup).isEmpty());
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("a   b"));
}

}  // namespace
