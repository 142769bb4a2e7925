// Hunspell with the installed American English dictionary and a personal list on disk.
#include <gtest/gtest.h>

#include <QFile>

#include "support/TestSupport.h"
#include "ui/SpellCheck.h"

namespace {

TEST(SpellChecker, FindsMisspellingAndSuggests) {
    testsupport::TempDir dir;
    TSpellChecker checker(kDefaultAffPath, kDefaultDicPath, dir.File(kPersonalWordsFile));
    ASSERT_TRUE(checker.Available());
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("clipboard")));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("doesn't")));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("route66")));  // words with digits pass
    EXPECT_FALSE(checker.IsCorrect(QStringLiteral("recieve")));
    EXPECT_TRUE(checker.Suggestions(QStringLiteral("recieve")).contains(QStringLiteral("receive")));
}

TEST(SpellChecker, PersonalWordsPersistAndIgnoredOnesDoNot) {
    testsupport::TempDir dir;
    const QString personal = dir.File(kPersonalWordsFile);
    {
        TSpellChecker checker(kDefaultAffPath, kDefaultDicPath, personal);
        ASSERT_FALSE(checker.IsCorrect(QStringLiteral("Hoardwell")));
        ASSERT_TRUE(checker.AddToPersonal(QStringLiteral("Hoardwell")));
        ASSERT_TRUE(checker.AddToPersonal(QStringLiteral("Hoardwell")));  // no duplicate line
        checker.Ignore(QStringLiteral("zzqx"));
        EXPECT_TRUE(checker.IsCorrect(QStringLiteral("Hoardwell")));
        EXPECT_TRUE(checker.IsCorrect(QStringLiteral("zzqx")));
    }
    QFile file(personal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Hoardwell\n"));

    TSpellChecker again(kDefaultAffPath, kDefaultDicPath, personal);
    EXPECT_TRUE(again.IsCorrect(QStringLiteral("Hoardwell")));
    EXPECT_FALSE(again.IsCorrect(QStringLiteral("zzqx")));
}

TEST(SpellChecker, DictionaryIsReadOnlyWhenAWordNeedsIt) {
    testsupport::TempDir dir;
    TSpellChecker checker(kDefaultAffPath, kDefaultDicPath, dir.File(kPersonalWordsFile));
    EXPECT_FALSE(checker.Loaded());
    // Numbers and ignored words are answered without it.
    checker.Ignore(QStringLiteral("zzqx"));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("route66")));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("zzqx")));
    EXPECT_FALSE(checker.Loaded());
    EXPECT_FALSE(checker.IsCorrect(QStringLiteral("recieve")));
    EXPECT_TRUE(checker.Loaded());
}

TEST(SpellChecker, MissingDictionaryLetsEverythingPass) {
    testsupport::TempDir dir;
    TSpellChecker checker(dir.File("none.aff"), dir.File("none.dic"), dir.File("p.dic"));
    EXPECT_FALSE(checker.Available());
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("recieve")));
    EXPECT_TRUE(checker.Suggestions(QStringLiteral("recieve")).isEmpty());
}

TEST(SpellWords, SplitsOnNonLettersKeepsInnerApostrophes) {
    const QString text = QStringLiteral("It's a 'test', don't-stop 42x");
    QStringList words;
    for (const TWordSpan& w : WordsOf(text)) {
        words << text.mid(w.start, w.length);
    }
    EXPECT_EQ(words, (QStringList{QStringLiteral("It's"), QStringLiteral("a"),
                                  QStringLiteral("test"), QStringLiteral("don't"),
                                  QStringLiteral("stop"), QStringLiteral("42x")}));
}

}  // namespace
