#include "paste/PasteDelivery.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "paste/SendKeys.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"

namespace {

// QT_LOGGING_RULES="hoardwell.paste.debug=true" traces where MagicPaste delivers.
Q_LOGGING_CATEGORY(lcPaste, "hoardwell.paste", QtWarningMsg)

const QString kMagicPasteOn = QStringLiteral("MagicPaste On");
const QString kMagicPasteOff = QStringLiteral("MagicPaste Off");
constexpr int kStatusPanel = 1;

// Leaves the cache in plain mode whatever happens in between.
class TPlainModeAfter {
  public:
    explicit TPlainModeAfter(TEditCache& cache) : cache_(cache) {}
    ~TPlainModeAfter() { cache_.SetPlainMode(true); }
    TPlainModeAfter(const TPlainModeAfter&) = delete;
    TPlainModeAfter& operator=(const TPlainModeAfter&) = delete;

  private:
    TEditCache& cache_;
};

class TEditorsReadOnly {
  public:
    explicit TEditorsReadOnly(IPasteHost& host) : host_(host) { host_.SetEditorsReadOnly(true); }
    ~TEditorsReadOnly() { host_.SetEditorsReadOnly(false); }
    TEditorsReadOnly(const TEditorsReadOnly&) = delete;
    TEditorsReadOnly& operator=(const TEditorsReadOnly&) = delete;

  private:
    IPasteHost& host_;
};

}  // namespace

QStringList DropFileNames(const QString& text) {
    QStringList names;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (!line.trimmed().isEmpty())
            names << line;
    }
    return names;
}

TPasteDelivery::TPasteDelivery(TPasteServices services, IPasteHost& host)
    : s_(services), host_(host), magicPaste_(services.settings.MagicPaste) {}

bool TPasteDelivery::CopyClip(const QString& rowId) {
    bool ok = false;
    const qint64 id = rowId.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    const std::optional<TClipRecord> clip = s_.clips.ReadClip(id);
    if (!clip)
        return false;
    if (!WriteClip(clip->Type, s_.clips.ReadPayload(id)))
        return false;
    qCDebug(lcPaste) << "clip" << id << "on the clipboard";
    if (magicPaste_ && !host_.IsOwnWindow(MagicPasteTarget) &&
        MagicPasteTarget != host_.MainWindowId())
        MagicPasteInto();
    return true;
}

bool TPasteDelivery::WriteClip(const QString& type, const QByteArray& payload) {
    platform::ClipboardWrite content;
    if (cliptype::Is(type, cliptype::kBitmap)) {
        if (!s_.imageCache.FromBmp(payload))
            return false;
        content.bitmap = s_.imageCache.Bitmap();
    } else if (cliptype::Is(type, cliptype::kMetafile)) {
        if (!s_.imageCache.FromEmf(payload))
            return false;
        content.emf = s_.imageCache.Metafile();
    } else if (cliptype::HasRtfPayload(type)) {
        TPlainModeAfter plainAfter(s_.editCache);
        s_.editCache.SetPlainMode(false);
        s_.editCache.LoadRtf(payload);
        if (cliptype::Is(type, cliptype::kDropFiles)) {
            const QStringList files = DropFileNames(s_.editCache.PlainText());
            if (files.isEmpty())
                return false;
            content.files = files;
        } else {
            content.text = s_.editCache.PlainText();
            content.rtf = s_.editCache.ToRtf();
        }
    } else {
        return false;
    }
    // Set only when a write follows: a flag left over from a failed copy would swallow the
    // user's next real copy.
    host_.SetSkipNextCapture();
    s_.platform.Clipboard().Write(content);
    // The clipboard keeps its own reference; the cache's decoded copy is megabytes.
    s_.imageCache.Clear();
    return true;
}

void TPasteDelivery::MagicPasteInto() {
    TPickerHotkeyRelease release(s_.hotkeys);
    TEditorsReadOnly readOnly(host_);
    qCDebug(lcPaste) << "MagicPaste into" << Qt::hex << MagicPasteTarget << "from"
                     << s_.platform.Windows().Foreground();
    MakeWindowActive(MagicPasteTarget);
    // Never paste into ourselves when the target could not be brought forward.
    const platform::WinId front = s_.platform.Windows().Foreground();
    qCDebug(lcPaste) << "in front now" << Qt::hex << front;
    if (front != host_.MainWindowId()) {
        s_.sender.ReleaseHeldModifiers();
        s_.sender.SendKeyString(keystroke::kAltUpPaste);
    }
}

void TPasteDelivery::ActivateMagicPasteTarget() {
    if (MagicPasteTarget != 0)
        MakeWindowActive(MagicPasteTarget);
}

void TPasteDelivery::mnuMagicPasteClick() {
    if (magicPaste_) {
        magicPaste_ = false;
        s_.store.PutSetting(QStringLiteral("MagicPaste"), QStringLiteral("0"));
        if (host_.StatusPanelText(kStatusPanel).contains(QStringLiteral("MagicPaste")))
            host_.SetStatusPanelText(kStatusPanel, kMagicPasteOff);
    } else {
        s_.store.PutSetting(QStringLiteral("MagicPaste"), QStringLiteral("1"));
        magicPaste_ = true;
        host_.SetStatusPanelText(kStatusPanel, kMagicPasteOn);
    }
    host_.SetMagicPasteChecked(magicPaste_);
}

void TPasteDelivery::MakeWindowActive(platform::WinId w, QPoint* caret) {
    platform::IWindows& windows = s_.platform.Windows();
    if (w == 0)
        return;
    // A restored window is not in front yet: it is activated below like any other, which
    // waits until it is, so that no key goes out before it can take it.
    if (windows.IsMinimised(w))
        windows.Restore(w);
    const quint64 ourThread = windows.ThreadOf(host_.MainWindowId());
    const quint64 frontThread = windows.ThreadOf(windows.Foreground());
    if (frontThread == ourThread) {
        windows.RaiseWithoutMove(w);
        windows.SetForeground(w);
        return;
    }
    windows.AttachInput(ourThread, frontThread, true);
    // The platform answers the caret in screen coordinates already.
    if (const std::optional<QPoint> at = windows.CaretPosition(); at && caret)
        *caret = *at;
    windows.RaiseWithoutMove(w);
    windows.SetForeground(w);
    windows.AttachInput(ourThread, frontThread, false);
}

QString TPasteDelivery::WindowText(platform::WinId w) {
    return s_.platform.Windows().Text(w).left(kMaxTitle);
}

platform::WinId TPasteDelivery::HandleFromTitle(const QString& title) {
    platform::IWindows& windows = s_.platform.Windows();
    auto matches = [&](platform::WinId w) {
        const QString text = WindowText(w);
        return !text.isEmpty() && windows.IsVisible(w) && text == title;
    };
    for (platform::WinId top : windows.TopLevelWindows()) {
        if (matches(top))
            return top;
        for (platform::WinId child : windows.Descendants(top)) {
            if (matches(child))
                return child;
        }
    }
    return 0;
}

bool TPasteDelivery::PasteIntoWindow(const QString& title) {
    const platform::WinId target = HandleFromTitle(title);
    if (target == 0)
        return false;
    const platform::WinId before = s_.platform.Windows().Foreground();
    MakeWindowActive(target);
    {
        TPickerHotkeyRelease release(s_.hotkeys);
        // The Ctrl of the copy that brought the clip in may still be down.
        s_.sender.ReleaseHeldModifiers();
        s_.sender.SendKeyString(keystroke::kPaste);
    }
    MakeWindowActive(before);
    return true;
}

void TPasteDelivery::Timer1Timer() {
    platform::IWindows& windows = s_.platform.Windows();
    const platform::WinId front = windows.Foreground();
    if (front == host_.MainWindowId())
        return;

    if (magicPaste_ && front != 0 && !host_.IsOwnWindow(front) &&
        !host_.IsOwnWindow(windows.Parent(front)) &&
        !windows.ClassName(front).left(kMaxTitle).trimmed().contains(
            QStringLiteral("Shell_TrayWnd"))) {
        if (front != MagicPasteTarget) {
            qCDebug(lcPaste) << "MagicPaste target" << Qt::hex << front;
            MagicPasteTarget = front;
            host_.SetStatusPanelText(kStatusPanel,
                                     QStringLiteral("MagicPaste : ") + WindowText(front));
        }
    }
    if (front == 0)
        return;

    const QString title = windows.Text(front);
    const QString& altIe = s_.settings.AltIE;
    if (!altIe.isEmpty() && title.contains(altIe) && !scanBusy_)
        CurrentBrowserURL = AddressBarScan(title);

    const bool opera = QFileInfo(windows.ExecutablePath(front)).fileName().toUpper() ==
                       QStringLiteral("OPERA.EXE");
    QString service;
    if (!ieTitleMarker_.isEmpty() && title.contains(ieTitleMarker_))
        service = QStringLiteral("Iexplore");
    else if (title.contains(QStringLiteral("Netscape")) || opera)
        service = opera ? QStringLiteral("Opera") : QStringLiteral("Netscape");
    if (service.isEmpty())
        return;
    const QString reply =
        s_.platform.BrowserAddress().RequestWindowInfo(service, QStringLiteral("0xFFFFFFFF"));
    if (!reply.isEmpty())
        CurrentBrowserURL = reply;
}

QString TPasteDelivery::AddressBarScan(const QString& title) {
    scanBusy_ = true;
    struct TBusyReset {
        bool& flag;
        ~TBusyReset() { flag = false; }
    } busyReset{scanBusy_};

    platform::IWindows& windows = s_.platform.Windows();
    platform::IMessages& messages = s_.platform.Messages();
    static const QString kSchemes[] = {QStringLiteral("http://"), QStringLiteral("ftp://"),
                                       QStringLiteral("https://"), QStringLiteral("file://")};
    QString result = CurrentBrowserURL;
    bool examinedChild = false;
    bool done = false;
    for (platform::WinId top : windows.TopLevelWindows()) {
        messages.ProcessPending();
        const QString parentText = WindowText(top);
        if (parentText.isEmpty())
            continue;
        if (examinedChild)
            break;
        for (platform::WinId child : windows.Descendants(top)) {
            messages.ProcessPending();
            const QString text = WindowText(child);
            if (text.isEmpty() || parentText != title)
                continue;
            examinedChild = true;
            for (const QString& scheme : kSchemes) {
                const int at = text.indexOf(scheme);
                if (at < 0)
                    continue;
                result = text.mid(at);
                if (!parentText.contains(QStringLiteral("MyIE2"))) {
                    done = true;
                    break;
                }
            }
            if (done)
                break;
        }
        if (done)
            break;
    }
    if (result.size() > 2 && result.endsWith(QStringLiteral("..")))
        result.chop(2);
    return result;
}
