#pragma once
// A real store file, the fake desktop and a recording main window around one pipeline and
// its monitor.

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "capture/ClipboardMonitor.h"
#include "paste/SendKeys.h"
#include "platform/fake/FakePlatform.h"
#include "rules/RuleModel.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"
#include "support/TestSupport.h"

// Records what capture asks of the main window, in order, in one log.
class TRecordingHost : public ICaptureHost {
  public:
    bool MainWindowInFront() override { return mainInFront; }
    bool BrowserVisible() override { return browserVisible; }
    QString CurrentBrowserURL() override { return trackedUrl; }
    QString BuiltInBrowserURL() override { return builtInUrl; }
    QString DefaultCategoryId() override { return QStringLiteral("2"); }
    void ShowAddedClip(const TAddClipResult& r, const QString& cat) override {
        log << QStringLiteral("show %1 in %2").arg(r.ClipId).arg(cat);
    }
    void ForgetShownRow() override { log << QStringLiteral("forget row"); }
    void PauseWindowTracker() override { log << QStringLiteral("pause timer"); }
    void ResumeWindowTracker() override { log << QStringLiteral("restart timer"); }
    void MakeWindowActive(platform::WinId w) override {
        log << QStringLiteral("activate %1").arg(w);
    }
    void SendKeystrokes(const QString& keys) override {
        log << QStringLiteral("keys ") + (keys == keystroke::kPaste ? "Ctrl+V" : keys);
    }
    void SetCaptureChecked(bool on) override {
        log << QStringLiteral("checked %1").arg(on ? "on" : "off");
    }
    void ShowError(const QString& message) override { errors << message; }
    void ReportCapture(const QString& text, bool problem) override {
        reports << (text.isEmpty() ? QStringLiteral("(cleared)")
                                   : (problem ? QStringLiteral("problem: ") : QString()) + text);
    }

    bool mainInFront = false;
    bool browserVisible = false;
    QString trackedUrl;
    QString builtInUrl;
    QStringList log;
    QStringList errors;
    QStringList reports;
};

// The capture sound, logged in the host's order of events.
class TLoggingSound : public platform::ISound {
  public:
    explicit TLoggingSound(QStringList& log) : log_(log) {}
    void PlayWav(const QString& path) override { log_ << QStringLiteral("sound ") + path; }

  private:
    QStringList& log_;
};

class CaptureTest : public ::testing::Test {
  protected:
    static constexpr platform::WinId kEditor = 100;
    static constexpr platform::WinId kMain = 1;

    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        store.Execute(QStringLiteral("PRAGMA synchronous = OFF"));
        // ROWIDs 1 Trash, 2 default, 3 Work.
        for (const char* name : {"Trash", "Hoardwell", "Work"}) {
            store.Execute(QStringLiteral("INSERT INTO CATEGORIES (PARENTID, CATNAME, PURGEOPTS) "
                                         "VALUES(0, ?, 'N00000')"),
                          {QString::fromUtf8(name)});
        }
        desk.windows.windows[kMain].text = QStringLiteral("Hoardwell");
        desk.windows.windows[kEditor].text = QStringLiteral("notes.txt - Editor");
        desk.windows.windows[kEditor].exe = QStringLiteral("/usr/bin/editor");
        desk.windows.foreground = kEditor;
        monitor.JoinClipboardWatch();
    }

    // The user copies `content` in the foreground window.
    void Copy(const platform::ClipboardWrite& content, const QByteArray& html = {}) {
        desk.clipboard.content = content;
        desk.clipboard.html = html;
        desk.watch.Change();
    }
    void CopyText(const QString& text) {
        platform::ClipboardWrite c;
        c.text = text;
        Copy(c);
    }

    // As the program receives it: the watch's call comes from the event loop.
    void CopyFromTheEventLoop(const QString& text) {
        platform::ClipboardWrite c;
        c.text = text;
        desk.clipboard.content = c;
        desk.clipboard.html.clear();
        const qint64 copies = monitor.CopiesMade();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { desk.watch.Change(); }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        ASSERT_EQ(monitor.CopiesMade(), copies + 1);
    }
    // Payloads without their clip and clips without their payload.
    QStringList Debris() {
        QStringList out;
        TQueryCursor c = store.Query(QStringLiteral(
            "SELECT 'payload ' || ROWID FROM BLOBS WHERE ClipID IS NULL OR ClipID NOT IN "
            "(SELECT ROWID FROM CLIPDATA) UNION ALL SELECT 'clip ' || ROWID FROM CLIPDATA "
            "WHERE ROWID NOT IN (SELECT ClipID FROM BLOBS WHERE ClipID IS NOT NULL)"));
        while (c.Step()) {
            out << c.ColumnText(0);
        }
        return out;
    }

    std::vector<TClipRecord> Clips(qint64 cat = 2) { return clips.ClipsOfCategory(cat); }
    QString PayloadText(qint64 clipId) {
        TEditCache doc;
        doc.LoadRtf(clips.ReadPayload(clipId));
        return doc.PlainText();
    }
    void AddRule(const TRuleRecord& r) {
        store.Execute(
            QStringLiteral("INSERT INTO RULES (Name,Field1,Op1,Val1,Field2,Op2,Val2,Logic,"
                           "FolderName,Prompt,PasteWin,RepSrc,RepNew) VALUES "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {r.Name, r.Field1, r.Op1, r.Val1, r.Field2, r.Op2, r.Val2, r.Logic, r.FolderName,
             r.Prompt, r.PasteWin, r.RepSrc, r.RepNew});
        order << r.Name;
        WriteListSetting(store, QStringLiteral("RuleSeq"), order);
    }
    // A rule on the text containing `value` that sends the clip to `folder`.
    static TRuleRecord TextRule(const QString& name, const QString& value,
                                const QString& folder = QStringLiteral("2")) {
        TRuleRecord r;
        r.Name = name;
        r.Field1 = QStringLiteral("0");
        r.Op1 = QStringLiteral("0");
        r.Val1 = value;
        r.Field2 = r.Op2 = QStringLiteral("-");
        r.Logic = QStringLiteral("0");
        r.FolderName = folder;
        r.Prompt = QStringLiteral("0");
        return r;
    }

    testsupport::TempDir dir;
    TClipStore store;
    TEditCache editCache;
    TImageCache imageCache;
    TClips clips{store, editCache, imageCache};
    TSettings settings;
    TRulesSwitch rules;
    platform::FakePlatform desk;
    TRecordingHost host;
    TLoggingSound sound{host.log};
    TCapturePipeline pipeline{TCaptureServices{store, clips, editCache, imageCache, settings, rules,
                                               desk.windows, sound, desk.messages},
                              host};
    TClipboardMonitor monitor{desk.watch, desk.clipboard, desk.windows, store, pipeline, host};
    QStringList order;
};

// A small picture with distinct pixels.
inline QImage Picture(int w = 3, int h = 2) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    return image;
}

// A minimal enhanced metafile: an EMR_HEADER with bounds 0,0-9,4 and an EMR_EOF.
QByteArray MinimalEmf();
