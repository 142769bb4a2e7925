#pragma once
// A store on a temporary file, the fake desktop and a scripted main window for delivery tests.

#include <gtest/gtest.h>

#include <QtEndian>

#include "paste/ClipHotkeys.h"
#include "paste/PasteDelivery.h"
#include "paste/SendKeys.h"
#include "platform/fake/FakePlatform.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"
#include "support/TestSupport.h"

namespace pastetest {

constexpr platform::WinId kMain = 100;
constexpr platform::WinId kOwnDialog = 101;
constexpr platform::WinId kEditor = 200;
constexpr platform::WinId kMail = 300;
constexpr qint64 kCat = 2;
constexpr qint64 kTrash = 1;

inline platform::FakeWindows::Window Win(const QString& text, const QString& className = {},
                                         platform::WinId parent = 0, bool visible = true) {
    platform::FakeWindows::Window w;
    w.text = text;
    w.className = className;
    w.parent = parent;
    w.visible = visible;
    return w;
}

class FakePasteHost : public IPasteHost {
  public:
    platform::WinId MainWindowId() override { return kMain; }
    bool IsOwnWindow(platform::WinId w) override { return w == kOwnDialog; }
    void SetSkipNextCapture() override {
        skip = true;
        writesAtSkip = clipboard ? clipboard->writes : -1;
        log << QStringLiteral("skip");
    }
    void SetEditorsReadOnly(bool on) override {
        log << (on ? QStringLiteral("readonly") : QStringLiteral("writable"));
    }
    QString StatusPanelText(int panel) override { return panels[panel]; }
    void SetStatusPanelText(int panel, const QString& text) override { panels[panel] = text; }
    void SetMagicPasteChecked(bool on) override { checked = on; }

    const platform::FakeClipboard* clipboard = nullptr;
    bool skip = false;
    int writesAtSkip = -1;
    bool checked = false;
    QString panels[3];
    QStringList log;
};

// Notes, beside each injected key, whether the picker hotkey was held at that moment.
class PickerAwareKeyboard : public platform::FakeKeyboard {
  public:
    explicit PickerAwareKeyboard(platform::FakeHotkeys& hotkeys) : hotkeys_(hotkeys) {}
    void InjectKey(quint32 vk, bool down) override {
        FakeKeyboard::InjectKey(vk, down);
        const quint16 picker = hotkeys_.atoms.Find(TClipHotkeys::kPickerAtom);
        if (picker != 0 && hotkeys_.registered.count(picker) != 0)
            pickerHeldDuringKeys = true;
    }
    bool pickerHeldDuringKeys = false;

  private:
    platform::FakeHotkeys& hotkeys_;
};

class PasteFixture : public ::testing::Test {
  protected:
    PasteFixture() {
        host.clipboard = &fake.clipboard;
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        store.PutSetting(QStringLiteral("TrashCat40"), QString::number(kTrash));
        settings.PastePicker = QStringLiteral("1");
        settings.PPickerHK = QStringLiteral("Ctrl+V");
        hotkeys.RegisterPickerHotkey();
        auto& w = fake.windows;
        w.windows[kMain] = Win(QStringLiteral("Hoardwell"), QStringLiteral("TfrmMain"));
        w.windows[kOwnDialog] = Win(QStringLiteral("Options"), QStringLiteral("TfrmSettings"));
        w.windows[kEditor] = Win(QStringLiteral("notes.txt - Editor"), QStringLiteral("Editor"));
        w.windows[kMail] = Win(QStringLiteral("Inbox - Mail"), QStringLiteral("Mail"));
    }

    qint64 AddRow(const QString& type, const QString& name, const QByteArray& payload,
                  qint64 cat = kCat) {
        store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Type) VALUES (?, ?, ?)"),
                      {cat, name, type});
        const qint64 id = store.LastInsertRowId(TConnection::Statement);
        if (!payload.isNull())
            clips.StorePayload(payload, id, TPayloadWrite::Bound);
        return id;
    }
    qint64 AddText(const QString& text, qint64 cat = kCat) {
        TEditCache staging;
        staging.SetPlainText(text);
        return AddRow(cliptype::kText, text.left(200), staging.ToRtf(), cat);
    }

    bool PickerHeld() const { return fake.hotkeys.registered.count(hotkeys.PickerId()) != 0; }

    testsupport::TempDir dir;
    TClipStore store;
    TEditCache edit;
    TImageCache images;
    TClips clips{store, edit, images};
    TSettings settings;
    platform::FakePlatform fake;
    PickerAwareKeyboard keyboard{fake.hotkeys};
    TSendKeys sender{keyboard, fake.messages};
    TClipHotkeys hotkeys{fake.hotkeys, keyboard, settings};
    FakePasteHost host;
    TPasteDelivery delivery{{store, clips, edit, images, fake, hotkeys, sender, settings}, host};
};

// A 108-byte EMR_HEADER with the " EMF" signature and one more record.
inline QByteArray SmallEmf() {
    QByteArray emf(108, '\0');
    auto put = [&](int offset, quint32 v) { qToLittleEndian(v, emf.data() + offset); };
    put(0, 1);
    put(4, 108);
    put(16, 31);
    put(20, 15);
    put(40, 0x464D4520);
    put(48, 116);
    emf.append(QByteArray("\x0e\0\0\0\x08\0\0\0", 8));
    return emf;
}

}  // namespace pastetest
