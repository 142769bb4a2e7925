#include <gtest/gtest.h>

#include "platform/fake/FakePlatform.h"
#include "store/ClipStore.h"
#include "store/Settings.h"
#include "support/TestSupport.h"

namespace {

struct RecordingView : ISettingsView {
    void ApplyFonts(const TSettings& s) override { fonts = s.CommentFont + "/" + s.ClipListFont; }
    void SetURLColor(int bgr) override { urlColor = bgr; }
    void SetAutoExpand(bool on) override { autoExpand = on; }
    void SetMagicPasteChecked(bool on) override { magicPaste = on; }
    void SetCaptureChecked(bool on) override { captureOn = on; }
    void SetWordWrap(bool on) override { wordWrap = on; }
    void SetURLsActive(bool on) override { urlsActive = on; }
    void RegisterPickerHotkey(const QString& s) override { picker << s; }
    void SetImageScale(int mode) override { imageScale = mode; }
    void SetLiveSpelling(bool on) override { liveSpelling = on; }

    QString fonts;
    int urlColor = -1;
    std::optional<bool> autoExpand, magicPaste, captureOn, wordWrap, urlsActive, liveSpelling;
    QStringList picker;
    std::optional<int> imageScale;
};

class SettingsTest : public ::testing::Test {
  public:
    void SetUp() override { store.Open(dir.File("hoardwell.db3")); }
    void Load(bool browser = false) {
        LoadSettings({store, platform.registry, platform.secrets, browser}, settings, view);
    }
    QStringList SettingNames() {
        QStringList names;
        TQueryCursor c = store.Query("SELECT NAME FROM SETTINGS ORDER BY ROWID");
        while (c.Step())
            names << c.ColumnText(0);
        return names;
    }

    testsupport::TempDir dir;
    TClipStore store;
    platform::FakePlatform platform;
    TSettings settings;
    RecordingView view;
};

TEST_F(SettingsTest, NewDatabaseGetsExactlyTheWrittenBackDefaults) {
    Load();
    EXPECT_EQ(SettingNames(),
              QStringList({"NumClips", "NumBaks", "DblClick", "CommentSize", "DefSize",
                           "SizeClipListFont", "SizeCatFont", "StartMin", "WinStart", "CloseButton",
                           "CommentFont", "DefFont", "ClipListFont", "CatFont", "URLLaunch",
                           "URLColor", "MagicPaste", "CaptureOff"}));
    EXPECT_EQ(store.GetSetting("NumClips"), "10");
    EXPECT_EQ(store.GetSetting("URLColor"), "16711680");
    EXPECT_EQ(store.GetSetting("CloseButton"), "1");
    EXPECT_EQ(store.GetSetting("CatFont"), "Arial");
    EXPECT_EQ(settings.TextSize, 20480);
    EXPECT_EQ(settings.ImageSize, 512000);
    EXPECT_EQ(view.fonts, "Arial/Arial");
    EXPECT_EQ(view.urlColor, 16711680);
    EXPECT_EQ(view.magicPaste, false);
    EXPECT_EQ(view.captureOn, true);
    EXPECT_EQ(view.wordWrap, true);
    EXPECT_EQ(view.liveSpelling, true);
    EXPECT_EQ(view.urlsActive, true);
    EXPECT_EQ(view.imageScale, 0);
    EXPECT_TRUE(view.picker.isEmpty());
    EXPECT_EQ(settings.IgnoreHDROPS, "0");
}

TEST_F(SettingsTest, SwitchNormalisationTable) {
    struct Case {
        const char* key;
        const char* stored;
        std::function<bool(const SettingsTest&)> check;
    };
    const std::vector<Case> cases = {
        {"MagicPaste", "yes", [](const SettingsTest& t) { return t.view.magicPaste == false; }},
        {"MagicPaste", "1", [](const SettingsTest& t) { return t.view.magicPaste == true; }},
        {"CaptureOff", "1", [](const SettingsTest& t) { return t.view.captureOn == false; }},
        {"CaptureOff", "true", [](const SettingsTest& t) { return t.view.captureOn == true; }},
        {"WordWrap", "0", [](const SettingsTest& t) { return t.view.wordWrap == false; }},
        {"WordWrap", "1", [](const SettingsTest& t) { return t.view.wordWrap == true; }},
        {"livespelling", "-1", [](const SettingsTest& t) { return t.view.liveSpelling == true; }},
        {"livespelling", "0", [](const SettingsTest& t) { return t.view.liveSpelling == false; }},
        {"AutoExpand", "true", [](const SettingsTest& t) { return t.view.autoExpand == false; }},
        {"AutoExpand", "True", [](const SettingsTest& t) { return t.view.autoExpand == true; }},
        {"DisableURLs", "1", [](const SettingsTest& t) { return t.view.urlsActive == false; }},
        {"ImageScale", "2", [](const SettingsTest& t) { return t.view.imageScale == 2; }},
        {"ImageScale", "7", [](const SettingsTest& t) { return !t.view.imageScale.has_value(); }},
        {"IgnoreHDROPS", "yes",
         [](const SettingsTest& t) { return t.settings.IgnoreHDROPS == "0"; }},
        {"IgnoreHDROPS", "1", [](const SettingsTest& t) { return t.settings.IgnoreHDROPS == "1"; }},
    };
    for (const Case& c : cases) {
        store.Execute("DELETE FROM SETTINGS");
        view = RecordingView();
        store.PutSetting(c.key, c.stored);
        Load();
        EXPECT_TRUE(c.check(*this)) << c.key << "=" << c.stored;
    }
}

TEST_F(SettingsTest, MagicPasteAndCaptureOffAreRewrittenNormalised) {
    store.PutSetting("MagicPaste", "yes");
    store.PutSetting("CaptureOff", "maybe");
    Load();
    EXPECT_EQ(store.GetSetting("MagicPaste"), "0");
    EXPECT_EQ(store.GetSetting("CaptureOff"), "0");
}

TEST_F(SettingsTest, PickerHotkeyRegisteredOnlyWhenThePickerIsOn) {
    store.PutSetting("PPickerHK", "Ctrl+V");
    Load();
    EXPECT_TRUE(view.picker.isEmpty());
    store.PutSetting("PastePicker", "1");
    Load();
    EXPECT_EQ(view.picker, QStringList{"Ctrl+V"});
    EXPECT_EQ(settings.PPickerHK, "Ctrl+V");
}

TEST_F(SettingsTest, BrowserlessProgramKeepsStoredURLLaunchButOpensExternally) {
    store.PutSetting("URLLaunch", "1");
    Load(false);
    EXPECT_EQ(settings.URLLaunch, 1);
    EXPECT_FALSE(settings.URLLaunchBrowser);
    Load(true);
    EXPECT_TRUE(settings.URLLaunchBrowser);
}

TEST_F(SettingsTest, NonNumericIntegerStopsLoadingWithTheConversionMessage) {
    store.PutSetting("DblClick", "two");
    try {
        Load();
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'two' is not a valid integer value");
    }
    // what came before was read and written back; nothing after it was
    EXPECT_EQ(store.GetSetting("NumBaks"), "3");
    EXPECT_EQ(store.GetSetting("CommentSize"), QString());
    EXPECT_TRUE(view.fonts.isEmpty());
}

TEST_F(SettingsTest, SplashSettingComesFromTheRegistry) {
    platform.registry.WriteString(kRegistrySettingsKey, "SplashScreen4", "N");
    Load();
    EXPECT_EQ(settings.SplashScreen4, "N");
}

TEST_F(SettingsTest, SmtpPasswordIsReadUnprotectedAndPlainValuesStillRead) {
    store.PutSetting("smtppass", platform.secrets.Protect("s3cret;'pw").text);
    Load();
    EXPECT_EQ(settings.smtppass, "s3cret;'pw");
    EXPECT_EQ(settings.smtppassError, QString());
    store.PutSetting("smtppass", "legacy-plain");
    Load();
    EXPECT_EQ(settings.smtppass, "legacy-plain");
}

// A saved password whose key is gone loads as "none" with the reason beside it, so that the
// parts that need it can say so instead of logging in with an empty password.
TEST_F(SettingsTest, UnreadableSmtpPasswordCarriesItsReason) {
    store.PutSetting("smtppass", platform.secrets.Protect("s3cret").text);
    platform.secrets.unprotectError = QStringLiteral("Its key is missing.");
    Load();
    EXPECT_EQ(settings.smtppass, QString());
    EXPECT_EQ(settings.smtppassError, QStringLiteral("Its key is missing."));
    platform.secrets.unprotectError.clear();
    Load();
    EXPECT_EQ(settings.smtppass, "s3cret");
    EXPECT_EQ(settings.smtppassError, QString());
}

TEST_F(SettingsTest, ReadingCeilingsHaveDefaultsAndNeverVanish) {
    struct Case {
        const char* copy;
        const char* picture;
        qint64 bytes;
        qint64 pixels;
    };
    const std::vector<Case> cases{
        {"", "", 32 * 1024 * 1024, 64000000},
        {"100", "2", 100 * 1024 * 1024, 2000000},
        // No ceiling is not on offer: zero is the default.
        {"0", "0", 32 * 1024 * 1024, 64000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        store.PutSetting("CopyLimitMB", c.copy);
        store.PutSetting("PictureLimitMP", c.picture);
        Load();
        const platform::ClipboardLimits limits = ReadLimits(settings);
        EXPECT_EQ(limits.maxBytes, c.bytes);
        EXPECT_EQ(limits.maxPixels, c.pixels);
    }
}

TEST(StrToInt, AcceptsDecimalAndRejectsTheRest) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt("-7"), -7);
    EXPECT_EQ(StrToInt("$1F"), 31);
    for (const char* bad : {"", "abc", "12x", " 5", "5 ", "99999999999"}) {
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    }
}

TEST(ListSettings, EntriesEndWithCrLfAndAnyBreakReads) {
    testsupport::TempDir dir;
    TClipStore store;
    store.Open(dir.File("hoardwell.db3"));
    WriteListSetting(store, "RuleSeq", {"one", "two"});
    EXPECT_EQ(store.GetSetting("RuleSeq"), "one\r\ntwo\r\n");
    store.PutSetting("RuleSeq", "a\nb\rc\r\nd");
    EXPECT_EQ(ReadListSetting(store, "RuleSeq"), QStringList({"a", "b", "c", "d"}));
    EXPECT_TRUE(ReadListSetting(store, "Missing").isEmpty());
}

}  // namespace
