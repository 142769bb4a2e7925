#include "ClipHotkeys.h"

#include "paste/HotkeyText.h"
#include "paste/SendKeys.h"

void TClipHotkeys::RegisterClipHotkeys(TClipStore& store) {
    UnregisterClipHotkeys();
    TQueryCursor rows = store.Query(QStringLiteral(
        "SELECT HotKeyChars, HotKeyAction, ROWID FROM CLIPDATA WHERE HotKeyChars<>''"));
    while (count_ < kMaxEntries && rows.Step()) {
        const QString text = rows.ColumnText(0);
        MyHotKeyInfo& entry = table_[count_++];
        entry.Id = hotkeys_.AddAtom(text);
        entry.ClipRowId = rows.ColumnText(2);
        entry.Action = rows.ColumnInt(1);
        entry.Chars = text;
        const auto keys = hotkeys::HotkeyKeysFor(text, keyboard_);
        if (keys && entry.Id != 0) {
            hotkeys_.Register(entry.Id, keys->modifiers, keys->virtualKey);
        }
    }
}

void TClipHotkeys::UnregisterClipHotkeys() {
    for (int i = 0; i < count_; ++i) {
        if (table_[i].Id != 0) {
            hotkeys_.Unregister(table_[i].Id);
            hotkeys_.DeleteAtom(table_[i].Id);
        }
        table_[i] = MyHotKeyInfo{};
    }
    count_ = 0;
}

void TClipHotkeys::RegisterFixedHotkeys() {
    prevId_ = hotkeys_.AddAtom(kPrevAtom);
    nextId_ = hotkeys_.AddAtom(kNextAtom);
    if (prevId_ != 0)
        hotkeys_.Register(prevId_, platform::ModAlt, vk::Up);
    if (nextId_ != 0)
        hotkeys_.Register(nextId_, platform::ModAlt, vk::Down);
}

void TClipHotkeys::RegisterPickerHotkey() {
    if (settings_.PastePicker != QLatin1String("1"))
        return;
    pickerShortcut_ = settings_.PPickerHK;
    // One atom reference for the whole run, however often the shortcut is registered again.
    if (!pickerAtomHeld_) {
        pickerId_ = hotkeys_.AddAtom(kPickerAtom);
        pickerAtomHeld_ = pickerId_ != 0;
    }
    const auto keys = hotkeys::ParseShortcutText(pickerShortcut_);
    if (keys && pickerId_ != 0) {
        hotkeys_.Register(pickerId_, keys->modifiers, keys->virtualKey);
    }
}

void TClipHotkeys::ReleasePickerHotkey() {
    if (pickerId_ != 0)
        hotkeys_.Unregister(pickerId_);
}

void TClipHotkeys::UnregisterAll() {
    UnregisterClipHotkeys();
    if (prevId_ != 0)
        hotkeys_.Unregister(prevId_);
    if (nextId_ != 0)
        hotkeys_.Unregister(nextId_);
    ReleasePickerHotkey();
}

void TClipHotkeys::DeleteFixedAtoms() {
    if (prevId_ != 0)
        hotkeys_.DeleteAtom(prevId_);
    if (nextId_ != 0)
        hotkeys_.DeleteAtom(nextId_);
    prevId_ = nextId_ = 0;
    if (pickerAtomHeld_) {
        hotkeys_.DeleteAtom(pickerId_);
        pickerAtomHeld_ = false;
    }
}

THotkeyDispatch TClipHotkeys::Dispatch(quint16 id) const {
    if (id != 0 && id == prevId_)
        return {THotkeyTarget::PrevClip, {}, 0, false};
    if (id != 0 && id == nextId_)
        return {THotkeyTarget::NextClip, {}, 0, false};
    if (id != 0 && id == pickerId_)
        return {THotkeyTarget::Picker, {}, 0, false};
    for (int i = 0; i < count_; ++i) {
        if (table_[i].Id == id) {
            return {THotkeyTarget::Clip, table_[i].ClipRowId, table_[i].Action, true};
        }
    }
    return {THotkeyTarget::None, {}, 0, true};
}

bool TClipHotkeys::StillAssigned(TClipStore& store, const THotkeyDispatch& dispatch) const {
    bool numeric = false;
    const qint64 rowId = dispatch.clipRowId.toLongLong(&numeric);
    if (dispatch.target != THotkeyTarget::Clip || !numeric)
        return false;
    TQueryCursor row =
        store.Query(QStringLiteral("SELECT HotKeyChars FROM CLIPDATA WHERE ROWID = ?"), {rowId});
    if (!row.Step())
        return false;
    const QString chars = row.ColumnText(0);
    for (int i = 0; i < count_; ++i) {
        if (table_[i].ClipRowId == dispatch.clipRowId)
            return table_[i].Chars == chars;
    }
    return false;
}

TListHotkeyStep ListHotkeyStep(THotkeyTarget target, int selectedRow, int rowCount) {
    if (selectedRow < 0 || selectedRow >= rowCount)
        return {};
    if (target == THotkeyTarget::PrevClip) {
        return {true, selectedRow > 0 ? selectedRow - 1 : selectedRow};
    }
    if (target == THotkeyTarget::NextClip && selectedRow < rowCount - 1) {
        return {true, selectedRow + 1};
    }
    return {false, selectedRow};
}

namespace {

// Puts MagicPaste back as it was, also when copying the clip throws.
class TMagicPasteOff {
  public:
    explicit TMagicPasteOff(IClipHotkeyHost& host) : host_(host), was_(host.MagicPaste()) {
        host_.SetMagicPaste(false);
    }
    ~TMagicPasteOff() { host_.SetMagicPaste(was_); }
    TMagicPasteOff(const TMagicPasteOff&) = delete;
    TMagicPasteOff& operator=(const TMagicPasteOff&) = delete;

  private:
    IClipHotkeyHost& host_;
    bool was_;
};

}  // namespace

void DeliverClipHotkey(const THotkeyDispatch& dispatch, IClipHotkeyHost& host,
                       TClipHotkeys& hotkeys, TSendKeys& sender, platform::IClipboard& clipboard,
                       platform::IMessages& messages) {
    if (dispatch.target != THotkeyTarget::Clip)
        return;
    // No skip flag here: CopyClip sets it only when it writes, so a clip that is gone never
    // swallows the user's next real copy.
    bool copied = false;
    {
        TMagicPasteOff magicPasteOff(host);
        copied = host.CopyClip(dispatch.clipRowId);
    }
    // The clipboard-change notification of the copy runs now, while capture still skips it.
    messages.ProcessPending();
    if (!copied || (dispatch.action != 1 && dispatch.action != 2))
        return;

    // The hotkey's own modifiers are usually still down, left and right ones alike.
    sender.ReleaseHeldModifiers();
    messages.ProcessPending();
    host.ActivateMagicPasteTarget();
    if (dispatch.action == 2) {
        // Outside text: typed as its characters, never read as keystroke marks.
        sender.TypeText(clipboard.ReadText());
    } else {
        TPickerHotkeyRelease release(hotkeys);
        sender.SendKeyString(keystroke::kPaste);
    }
}
