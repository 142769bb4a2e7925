#pragma once
// System-wide hotkeys: the clips' own hotkeys, Alt+Up/Alt+Down on the clip list and the
// paste-picker shortcut; their registration, and what a notification asks for.

#include <QString>
#include <array>

#include "platform/Platform.h"
#include "store/ClipStore.h"
#include "store/Settings.h"

class TSendKeys;

// One registered clip hotkey.
struct MyHotKeyInfo {
    quint16 Id = 0;     // atom of the HotkeyChars text
    QString ClipRowId;  // decimal ROWID
    qint32 Action = 0;  // HotkeyAction: 1 paste with Ctrl+V, 2 type the text, else copy only
    QString Chars;      // the HotkeyChars text, to tell whether the row still carries it
};

enum class THotkeyTarget { None, PrevClip, NextClip, Picker, Clip };

// What a hotkey notification asks for.
struct THotkeyDispatch {
    THotkeyTarget target = THotkeyTarget::None;
    QString clipRowId;     // Clip only
    qint32 action = 0;     // Clip only
    bool handled = false;  // the message counts as handled (clip-table branch, found or not)
};

class TClipHotkeys {
  public:
    static constexpr int kMaxEntries = 255;
    static inline const QString kPrevAtom = QStringLiteral("HPPrevClip");
    static inline const QString kNextAtom = QStringLiteral("HPNextClip");
    static inline const QString kPickerAtom = QStringLiteral("HOARDWELLCTRLV");

    // `settings` is read on every RegisterPickerHotkey; it must outlive this object.
    TClipHotkeys(platform::IHotkeys& hotkeys, platform::IKeyboard& keyboard,
                 const TSettings& settings)
        : hotkeys_(hotkeys), keyboard_(keyboard), settings_(settings) {}
    TClipHotkeys(const TClipHotkeys&) = delete;
    TClipHotkeys& operator=(const TClipHotkeys&) = delete;

    // Rebuilds the table from CLIPDATA (at most kMaxEntries rows, in query order) and
    // registers each entry. A refused registration keeps its entry: the key never arrives.
    void RegisterClipHotkeys(TClipStore& store);
    // Unregisters every entry and drops its atom reference; the table is then empty.
    void UnregisterClipHotkeys();
    // Alt+Up and Alt+Down under the atoms HPPrevClip and HPNextClip.
    void RegisterFixedHotkeys();
    // With PastePicker "1": takes PPickerHK as the picker shortcut and registers it under the
    // atom HOARDWELLCTRLV. Never unregisters anything.
    void RegisterPickerHotkey();
    // Lets the picker's keys through (its atom stays); RegisterPickerHotkey undoes it.
    void ReleasePickerHotkey();
    // Shut-down: the clip entries, then Alt+Up, Alt+Down and the picker.
    void UnregisterAll();
    // When the window closes: the two list atoms, and the picker atom when one is held.
    void DeleteFixedAtoms();

    THotkeyDispatch Dispatch(quint16 id) const;
    // Whether the clip of a Clip dispatch still exists and still carries the hotkey the table
    // holds for it. ROWIDs are reused, so a table built before a delete could otherwise deliver
    // a newer clip that was never given the key.
    bool StillAssigned(TClipStore& store, const THotkeyDispatch& dispatch) const;

    int Count() const { return count_; }
    const MyHotKeyInfo& Entry(int index) const { return table_.at(index); }
    quint16 PrevId() const { return prevId_; }
    quint16 NextId() const { return nextId_; }
    quint16 PickerId() const { return pickerId_; }
    QString PickerShortcut() const { return pickerShortcut_; }

  private:
    platform::IHotkeys& hotkeys_;
    platform::IKeyboard& keyboard_;
    const TSettings& settings_;
    std::array<MyHotKeyInfo, kMaxEntries> table_;
    int count_ = 0;
    quint16 prevId_ = 0;
    quint16 nextId_ = 0;
    quint16 pickerId_ = 0;  // kept while the picker is off, as the id is reused
    bool pickerAtomHeld_ = false;
    QString pickerShortcut_;
};

// Keeps the picker hotkey released for a scope, around every synthesised Ctrl+V (the picker's
// shortcut is usually Ctrl+V itself).
class TPickerHotkeyRelease {
  public:
    explicit TPickerHotkeyRelease(TClipHotkeys& hotkeys) : hotkeys_(hotkeys) {
        hotkeys_.ReleasePickerHotkey();
    }
    ~TPickerHotkeyRelease() { hotkeys_.RegisterPickerHotkey(); }
    TPickerHotkeyRelease(const TPickerHotkeyRelease&) = delete;
    TPickerHotkeyRelease& operator=(const TPickerHotkeyRelease&) = delete;

  private:
    TClipHotkeys& hotkeys_;
};

// Alt+Up / Alt+Down on the clip list: whether the selected clip is delivered and which row is
// selected afterwards (the same row when it stays). `selectedRow` is -1 with no selection.
struct TListHotkeyStep {
    bool deliver = false;
    int selectRow = -1;
};
TListHotkeyStep ListHotkeyStep(THotkeyTarget target, int selectedRow, int rowCount);

// What delivering a clip hotkey needs from the main window.
class IClipHotkeyHost {
  public:
    virtual ~IClipHotkeyHost() = default;
    virtual bool MagicPaste() const = 0;
    // The state only; the stored setting is not touched.
    virtual void SetMagicPaste(bool on) = 0;
    // Puts the clip on the clipboard, setting the skip flag just before it writes; false when
    // nothing was written (the row no longer exists), and the flag is then left alone.
    virtual bool CopyClip(const QString& rowId) = 0;
    // MakeWindowActive on the MagicPaste target (nothing changes with no target).
    virtual void ActivateMagicPasteTarget() = 0;
};

// Delivers a Clip dispatch: copy only (MagicPaste held off meanwhile), then by its action
// paste with Ctrl+V or type the clipboard's text into the target. When the clip's row has
// vanished nothing is pasted or typed, so stale clipboard content never goes out.
void DeliverClipHotkey(const THotkeyDispatch& dispatch, IClipHotkeyHost& host,
                       TClipHotkeys& hotkeys, TSendKeys& sender, platform::IClipboard& clipboard,
                       platform::IMessages& messages);
