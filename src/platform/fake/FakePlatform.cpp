#include "FakePlatform.h"

namespace platform {

bool FakeInstance::Acquire(const QString&) {
    acquired = !alreadyRunning;
    return acquired;
}

bool FakeInstance::Broadcast(const QString& name, const QString& message) {
    broadcasts << name + QLatin1Char('|') + message;
    return firstAnswers;
}

void FakeInstance::SetMessageHandler(std::function<void(const QString&)> h) {
    handler = std::move(h);
}

void FakeInstance::Release() {
    acquired = false;
}

bool FakeClipboardWatch::AddListener(std::function<void()> cb) {
    if (!hasListener) {
        return false;
    }
    listening = true;
    onChange = std::move(cb);
    return true;
}

bool FakeClipboardWatch::JoinViewerChain(std::function<void()> cb) {
    inChain = true;
    onChange = std::move(cb);
    return true;
}

bool FakeClipboard::HasFormat(ClipFormat format) const {
    switch (format) {
        case ClipFormat::Text:
            return content.text.has_value();
        case ClipFormat::RichText:
            return content.rtf.has_value();
        case ClipFormat::Html:
            return !html.isEmpty();
        case ClipFormat::Bitmap:
            return content.bitmap.has_value();
        case ClipFormat::Metafile:
            return content.emf.has_value();
        case ClipFormat::DroppedFiles:
            return content.files.has_value();
    }
    return false;
}

void FakeClipboard::Write(const ClipboardWrite& c) {
    content = c;
    html.clear();
    ownedByUs = true;
    ++writes;
}

bool FakeHotkeys::Register(quint16 id, quint32 modifiers, quint32 virtualKey) {
    for (const auto& taken : takenByOthers) {
        if (taken.first == modifiers && taken.second == virtualKey) {
            log << QStringLiteral("reg-failed %1 %2 %3").arg(id).arg(modifiers).arg(virtualKey);
            return false;
        }
    }
    registered[id] = Key{modifiers, virtualKey};
    log << QStringLiteral("reg %1 %2 %3").arg(id).arg(modifiers).arg(virtualKey);
    return true;
}

// A US layout: letters and digits on their own keys, the shifted symbols of the top row.
KeyForChar FakeKeyboard::CharToKey(char32_t ch) {
    if (layout.contains(ch)) {
        return layout.value(ch);
    }
    KeyForChar k;
    if (ch >= 'a' && ch <= 'z') {
        k = {true, quint32(ch - 'a' + 'A'), false, false, false};
    } else if (ch >= 'A' && ch <= 'Z') {
        k = {true, quint32(ch), true, false, false};
    } else if (ch >= '0' && ch <= '9') {
        k = {true, quint32(ch), false, false, false};
    } else if (ch == ' ') {
        k = {true, 0x20, false, false, false};
    } else {
        static const char kShiftedDigits[] = ")!@#$%^&*(";
        for (int i = 0; i < 10; ++i) {
            if (ch == char32_t(kShiftedDigits[i])) {
                return {true, quint32('0' + i), true, false, false};
            }
        }
    }
    return k;
}

void FakeKeyboard::InjectKey(quint32 vk, bool press) {
    events << QStringLiteral("%1 %2")
                  .arg(press ? QStringLiteral("down") : QStringLiteral("up"))
                  .arg(vk);
    if (press && vk == 0x14)
        capsLock = !capsLock;
    if (press && !down.contains(vk))
        down << vk;
    else if (!press)
        down.removeAll(vk);
}

std::vector<quint32> FakeKeyboard::HeldModifierKeys() {
    // Shift, Ctrl, Alt, their left and right keys, the two system keys.
    static const QList<quint32> kModifiers = {0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2,
                                              0xA3, 0xA4, 0xA5, 0x5B, 0x5C};
    std::vector<quint32> held;
    for (quint32 vk : down) {
        if (kModifiers.contains(vk))
            held.push_back(vk);
    }
    return held;
}

void FakeKeyboard::InjectUnmappedChar(char32_t ch) {
    events << QStringLiteral("char ") + QString::fromUcs4(&ch, 1);
}

bool FakeWindows::SetForeground(WinId w) {
    log << QStringLiteral("foreground %1").arg(w);
    if (!windows.contains(w)) {
        return false;
    }
    foreground = w;
    return true;
}

void FakeWindows::Restore(WinId w) {
    log << QStringLiteral("restore %1").arg(w);
    if (windows.contains(w)) {
        windows[w].minimised = false;
    }
}

void FakeWindows::Show(WinId w) {
    log << QStringLiteral("show %1").arg(w);
    if (windows.contains(w)) {
        windows[w].visible = true;
    }
}

void FakeWindows::Hide(WinId w) {
    log << QStringLiteral("hide %1").arg(w);
    if (windows.contains(w)) {
        windows[w].visible = false;
    }
}

std::vector<WinId> FakeWindows::TopLevelWindows() {
    std::vector<WinId> result;
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        if (it->parent == 0) {
            result.push_back(it.key());
        }
    }
    return result;
}

std::vector<WinId> FakeWindows::Descendants(WinId w) {
    std::vector<WinId> result;
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        if (it->parent == w) {
            result.push_back(it.key());
            auto below = Descendants(it.key());
            result.insert(result.end(), below.begin(), below.end());
        }
    }
    return result;
}

std::optional<QString> FakeRegistry::ReadString(const QString& key, const QString& name) {
    QString k = key + QLatin1Char('|') + name;
    if (nonString.contains(k) || !values.contains(k)) {
        return std::nullopt;
    }
    return values.value(k);
}

bool FakeRegistry::WriteString(const QString& key, const QString& name, const QString& value) {
    QString k = key + QLatin1Char('|') + name;
    values[k] = value;
    nonString.removeAll(k);
    writes << k + QLatin1Char('=') + value;
    return true;
}

bool FakeRegistry::DeleteValue(const QString& key, const QString& name) {
    values.remove(key + QLatin1Char('|') + name);
    return true;
}

// Reversible and visibly not plain text: enough for tests to tell the two apart.
TSecretResult FakeSecrets::Protect(const QString& plain) {
    if (plain.isEmpty()) {
        return {};
    }
    if (!protectError.isEmpty()) {
        return {{}, protectError};
    }
    return {QStringLiteral("fake:") + QString::fromLatin1(plain.toUtf8().toBase64()), {}};
}

TSecretResult FakeSecrets::Unprotect(const QString& stored) {
    if (!stored.startsWith(QStringLiteral("fake:"))) {
        return {stored, {}};
    }
    if (!unprotectError.isEmpty()) {
        return {{}, unprotectError};
    }
    return {QString::fromUtf8(QByteArray::fromBase64(stored.mid(5).toLatin1())), {}};
}

}  // namespace platform
