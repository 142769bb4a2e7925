#include "CaptureFixture.h"

// What the rules decide for an incoming clip, and the end-of-capture actions.

TEST_F(CaptureTest, AnIgnoringRuleStoresNothingButTheTextIsRemembered) {
    TRuleRecord r = TextRule(QStringLiteral("drop"), QStringLiteral("password"));
    r.FolderName.clear();
    AddRule(r);
    CopyText(QStringLiteral("my password is x"));
    EXPECT_TRUE(Clips().empty());
    EXPECT_EQ(monitor.LastEnd(), TCaptureEnd::IgnoredByRule);
    EXPECT_EQ(pipeline.LastCapturedText(), QStringLiteral("my password is x"));
    EXPECT_FALSE(host.log.join('|').contains(QStringLiteral("show")));

    CopyText(QStringLiteral("other text"));
    EXPECT_EQ(Clips().size(), 1u);
}

TEST_F(CaptureTest, ATransferRuleSendsTheClipToItsCategory) {
    AddRule(TextRule(QStringLiteral("work"), QStringLiteral("invoice"), QStringLiteral("3")));
    CopyText(QStringLiteral("Invoice 42"));
    CopyText(QStringLiteral("shopping list"));
    ASSERT_EQ(Clips(3).size(), 1u);
    EXPECT_EQ(Clips(3)[0].Name, QStringLiteral("Invoice 42"));
    ASSERT_EQ(Clips(2).size(), 1u);
    EXPECT_TRUE(host.log.contains(QStringLiteral("show %1 in 3").arg(Clips(3)[0].Id)));
    EXPECT_TRUE(host.log.contains(QStringLiteral("show %1 in 2").arg(Clips(2)[0].Id)));
}

TEST_F(CaptureTest, ReplacementsRewriteTextAndNameButNotTheMeasuredSize) {
    TRuleRecord r = TextRule(QStringLiteral("spell"), QStringLiteral("colo"));
    r.RepSrc = QStringLiteral("colou?r");
    r.RepNew = QStringLiteral("hue");
    AddRule(r);
    const QString text = QStringLiteral("The Colour and the color");
    TEditCache measure;
    measure.SetPlainMode(false);
    measure.SetDefaultFont(settings.DefFont, settings.DefSize);
    measure.SetPlainText(text);

    CopyText(text);
    const auto stored = Clips();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Name, QStringLiteral("The hue and the hue"));
    EXPECT_EQ(PayloadText(stored[0].Id).trimmed(), QStringLiteral("The hue and the hue"));
    EXPECT_EQ(stored[0].Size, measure.ToRtf().size());

    // Pictures are never rewritten.
    TRuleRecord p = TextRule(QStringLiteral("pics"), QString());
    p.Field1 = QStringLiteral("6");
    p.Op1 = QStringLiteral("-");
    p.RepSrc = QStringLiteral("Image");
    p.RepNew = QStringLiteral("Picture");
    AddRule(p);
    platform::ClipboardWrite c;
    c.bitmap = Picture();
    Copy(c);
    ASSERT_EQ(Clips().size(), 2u);
    EXPECT_EQ(Clips()[0].Name, QStringLiteral("Image 3 x 2"));
}

TEST_F(CaptureTest, ABadPatternEndsTheCaptureWithItsMessage) {
    TRuleRecord r = TextRule(QStringLiteral("broken"), QStringLiteral("x"));
    r.RepSrc = QStringLiteral("(unclosed");
    r.RepNew = QStringLiteral("y");
    r.PasteWin = QStringLiteral("Chat");
    AddRule(r);
    desk.windows.windows[200].text = QStringLiteral("Chat");
    CopyText(QStringLiteral("x marks"));
    EXPECT_TRUE(Clips().empty());
    EXPECT_EQ(monitor.LastEnd(), TCaptureEnd::ReplacementFailed);
    EXPECT_EQ(host.errors, QStringList{kPatternNotCompiled});
    EXPECT_FALSE(host.log.join('|').contains(QStringLiteral("keys")));
}

TEST_F(CaptureTest, APromptingRuleAsksForCommentsInsteadOfTheHtmlNotes) {
    TRuleRecord r = TextRule(QStringLiteral("ask"), QStringLiteral("meeting"));
    r.Prompt = QStringLiteral("1");
    AddRule(r);
    int asked = 0;
    clips.SetCommentPrompt([&asked]() -> std::optional<QString> {
        ++asked;
        return QStringLiteral("call back on Monday");
    });
    CopyText(QStringLiteral("meeting at 10"));
    CopyText(QStringLiteral("lunch at 12"));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(Clips().size(), 2u);
    EXPECT_EQ(Clips()[1].Notes, QStringLiteral("call back on Monday"));
    EXPECT_TRUE(Clips()[0].Notes.isEmpty());
}

// Store, sound, then the paste into the named window and back, then the list forgets its row.
TEST_F(CaptureTest, EndOfCaptureOrderWithSoundAndPasteWindow) {
    TRuleRecord r = TextRule(QStringLiteral("to chat"), QStringLiteral("hello"));
    r.PasteWin = QStringLiteral("Chat - Room");
    AddRule(r);
    desk.windows.windows[200].text = QStringLiteral("Chat - Room");
    desk.windows.windows[201].text = QStringLiteral("Chat");
    settings.PlayWav = QStringLiteral("1");
    settings.WavFile = QStringLiteral("/sounds/capture.wav");

    CopyText(QStringLiteral("hello there"));
    ASSERT_EQ(Clips().size(), 1u);
    const QStringList expected{
        QStringLiteral("pause timer"),
        QStringLiteral("show %1 in 2").arg(Clips()[0].Id),
        QStringLiteral("sound /sounds/capture.wav"),
        QStringLiteral("activate 200"),
        QStringLiteral("keys Ctrl+V"),
        QStringLiteral("activate %1").arg(kEditor),
        QStringLiteral("forget row"),
        QStringLiteral("restart timer"),
    };
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(desk.messages.calls, 1);
}

TEST_F(CaptureTest, NoSoundWhenOffOrNothingStoredAndNoKeysWithoutTheWindow) {
    TRuleRecord r = TextRule(QStringLiteral("to chat"), QStringLiteral("hello"));
    r.PasteWin = QStringLiteral("No Such Window");
    AddRule(r);
    settings.WavFile = QStringLiteral("/sounds/capture.wav");
    settings.PlayWav = QStringLiteral("0");
    CopyText(QStringLiteral("hello"));
    settings.PlayWav = QStringLiteral("1");
    CopyText(QStringLiteral("hello"));  // a repeat: nothing stored, no sound
    EXPECT_EQ(Clips().size(), 1u);
    const QString log = host.log.join('|');
    EXPECT_FALSE(log.contains(QStringLiteral("sound")));
    EXPECT_FALSE(log.contains(QStringLiteral("keys")));
    EXPECT_FALSE(log.contains(QStringLiteral("activate")));

    CopyText(QStringLiteral("hello again"));
    EXPECT_EQ(host.log.filter(QStringLiteral("sound")).size(), 1);
}

TEST_F(CaptureTest, RulesSeeKindWindowAndAddress) {
    struct Case {
        const char* what;
        QString field;
        QString value;
        platform::ClipboardWrite content;
    };
    platform::ClipboardWrite text;
    text.text = QStringLiteral("plain words");
    platform::ClipboardWrite rich;
    rich.text = QStringLiteral("rich words");
    rich.rtf = QByteArray("{\\rtf1 rich words}");
    platform::ClipboardWrite picture;
    picture.bitmap = Picture();
    platform::ClipboardWrite files;
    files.files = QStringList{QStringLiteral("/f")};
    platform::ClipboardWrite addressed;
    addressed.text = QStringLiteral("https://site.example/x y");
    const std::vector<Case> cases{
        {"text kind", "4", "", text},
        {"rich text kind", "5", "", rich},
        {"picture kind", "6", "", picture},
        {"file list kind", "7", "", files},
        {"window", "1", "Editor", picture},
        {"address from the text", "2", "site.example", addressed},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.Execute(QStringLiteral("DELETE FROM RULES"));
        order.clear();
        TRuleRecord r = TextRule(QStringLiteral("r%1").arg(i++), c.value, QStringLiteral("3"));
        r.Field1 = c.field;
        AddRule(r);
        pipeline.ClearLastCapturedText();
        const size_t before = Clips(3).size();
        Copy(c.content);
        EXPECT_EQ(Clips(3).size(), before + 1);
    }
    EXPECT_TRUE(Clips(2).empty());
}

// Text added from the command line: the category it names wins over a transfer rule, while
// the rules still ignore and rewrite, and the next copy is filed by the rules again.
TEST_F(CaptureTest, CaptureIntoANamedCategoryKeepsTheOtherRules) {
    AddRule(TextRule(QStringLiteral("work"), QStringLiteral("invoice"), QStringLiteral("3")));
    TRuleRecord drop = TextRule(QStringLiteral("drop"), QStringLiteral("password"));
    drop.FolderName.clear();
    AddRule(drop);
    auto snapshot = [](const QString& text) {
        TClipboardSnapshot s;
        s.windowTitle = QStringLiteral("Hoardwell");
        s.firstOpeningSucceeded = s.secondOpeningSucceeded = s.textOffered = true;
        s.unicodeText = text;
        return s;
    };
    EXPECT_EQ(pipeline.CaptureInto(snapshot(QStringLiteral("Invoice 7")), QStringLiteral("1")),
              TCaptureEnd::Stored);
    ASSERT_EQ(clips.ClipsOfCategory(1).size(), 1u);
    EXPECT_EQ(clips.ClipsOfCategory(1)[0].Id, pipeline.LastStoredClipId());
    EXPECT_EQ(clips.ClipsOfCategory(1)[0].Window, QStringLiteral("Hoardwell"));
    EXPECT_EQ(pipeline.CaptureInto(snapshot(QStringLiteral("a password")), QStringLiteral("1")),
              TCaptureEnd::IgnoredByRule);
    EXPECT_EQ(clips.ClipsOfCategory(1).size(), 1u);
    CopyText(QStringLiteral("Invoice 8"));
    EXPECT_EQ(Clips(3).size(), 1u);
}
