#include "Settings.h"

#include <QRegularExpression>

#include "ClipStore.h"

EConvertError::EConvertError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

int StrToInt(const QString& text) {
    bool ok = false;
    QString t = text.trimmed();
    int value = 0;
    if (t.startsWith(QLatin1Char('$'))) {
        value = t.mid(1).toInt(&ok, 16);
    } else {
        value = t.toInt(&ok, 10);
    }
    if (!ok || t.size() != text.size()) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return value;
}

namespace {

// An integer setting whose default is written back when the stored value is empty.
int ReadInt(TClipStore& store, const QString& name, int def, bool writeBack) {
    QString value = store.GetSetting(name);
    if (value.isEmpty()) {
        if (writeBack) {
            store.PutSetting(name, QString::number(def));
        }
        return def;
    }
    return StrToInt(value);
}

QString ReadFont(TClipStore& store, const QString& name) {
    QString value = store.GetSetting(name);
    if (value.isEmpty()) {
        value = QStringLiteral("Arial");
        store.PutSetting(name, value);
    }
    return value;
}

}  // namespace

void LoadSettings(TSettingsServices services, TSettings& s, ISettingsView& view) {
    TClipStore& store = services.store;

    s.NumClips = ReadInt(store, QStringLiteral("NumClips"), 10, true);
    s.NumBaks = ReadInt(store, QStringLiteral("NumBaks"), 3, true);
    s.DblClick = ReadInt(store, QStringLiteral("DblClick"), 1, true);
    s.CommentSize = ReadInt(store, QStringLiteral("CommentSize"), 10, true);
    s.DefSize = ReadInt(store, QStringLiteral("DefSize"), 10, true);
    s.SizeClipListFont = ReadInt(store, QStringLiteral("SizeClipListFont"), 8, true);
    s.SizeCatFont = ReadInt(store, QStringLiteral("SizeCatFont"), 8, true);
    s.StartMin = ReadInt(store, QStringLiteral("StartMin"), 0, true);
    s.WinStart = ReadInt(store, QStringLiteral("WinStart"), 0, true);
    s.CloseButton = ReadInt(store, QStringLiteral("CloseButton"), 1, true);

    s.CommentFont = ReadFont(store, QStringLiteral("CommentFont"));
    s.DefFont = ReadFont(store, QStringLiteral("DefFont"));
    s.ClipListFont = ReadFont(store, QStringLiteral("ClipListFont"));
    s.CatFont = ReadFont(store, QStringLiteral("CatFont"));

    s.WavFile = store.GetSetting(QStringLiteral("WavFile"));
    s.PlayWav = store.GetSetting(QStringLiteral("PlayWav"));
    s.IgnoreText = store.GetSetting(QStringLiteral("IgnoreText"));
    s.TextSize = ReadInt(store, QStringLiteral("TextSize"), 20480, false);
    s.IgnoreImage = store.GetSetting(QStringLiteral("IgnoreImage"));
    s.ImageSize = ReadInt(store, QStringLiteral("ImageSize"), 512000, false);

    view.ApplyFonts(s);

    s.URLLaunch = ReadInt(store, QStringLiteral("URLLaunch"), 0, true);
    s.URLLaunchBrowser = services.browserAvailable && s.URLLaunch == 1;

    s.URLColor = ReadInt(store, QStringLiteral("URLColor"), 16711680, true);
    view.SetURLColor(s.URLColor);

    s.email = store.GetSetting(QStringLiteral("email"));
    s.smtpserver = store.GetSetting(QStringLiteral("smtpserver"));
    s.smtpuser = store.GetSetting(QStringLiteral("smtpuser"));
    platform::TSecretResult pass =
        services.secrets.Unprotect(store.GetSetting(QStringLiteral("smtppass")));
    s.smtppass = pass.text;
    s.smtppassError = pass.error;

    s.AutoExpand = store.GetSetting(QStringLiteral("AutoExpand")) == QLatin1String("True");
    view.SetAutoExpand(s.AutoExpand);

    s.MagicPaste = store.GetSetting(QStringLiteral("MagicPaste")) == QLatin1String("1");
    store.PutSetting(QStringLiteral("MagicPaste"),
                     s.MagicPaste ? QStringLiteral("1") : QStringLiteral("0"));
    view.SetMagicPasteChecked(s.MagicPaste);

    s.CaptureOff = store.GetSetting(QStringLiteral("CaptureOff")) == QLatin1String("1");
    store.PutSetting(QStringLiteral("CaptureOff"),
                     s.CaptureOff ? QStringLiteral("1") : QStringLiteral("0"));
    view.SetCaptureChecked(!s.CaptureOff);

    QString wrap = store.GetSetting(QStringLiteral("WordWrap"));
    s.WordWrap = wrap.isEmpty() || wrap == QLatin1String("1");
    view.SetWordWrap(s.WordWrap);

    s.AltIE = store.GetSetting(QStringLiteral("AltIE"));
    s.Backup = store.GetSetting(QStringLiteral("Backup"));
    s.DisableURLs = store.GetSetting(QStringLiteral("DisableURLs"));
    view.SetURLsActive(s.DisableURLs != QLatin1String("1"));

    s.PastePicker = store.GetSetting(QStringLiteral("PastePicker"));
    s.ShowTrash = store.GetSetting(QStringLiteral("ShowTrash"));
    if (s.PastePicker == QLatin1String("1")) {
        s.PPickerHK = store.GetSetting(QStringLiteral("PPickerHK"));
        view.RegisterPickerHotkey(s.PPickerHK);
    }

    s.SplashScreen4 =
        services.registry.ReadString(kRegistrySettingsKey, QStringLiteral("SplashScreen4"))
            .value_or(QString());

    QString scale = store.GetSetting(QStringLiteral("ImageScale"));
    if (scale.isEmpty() || scale == QLatin1String("0")) {
        s.ImageScale = 0;
        view.SetImageScale(0);
    } else if (scale == QLatin1String("1") || scale == QLatin1String("2")) {
        s.ImageScale = scale.toInt();
        view.SetImageScale(s.ImageScale);
    }

    s.IgnoreHDROPS = store.GetSetting(QStringLiteral("IgnoreHDROPS")) == QLatin1String("1")
                         ? QStringLiteral("1")
                         : QStringLiteral("0");

    s.livespelling = store.GetSetting(QStringLiteral("livespelling")) != QLatin1String("0");
    view.SetLiveSpelling(s.livespelling);

    // The ceilings on reading other programs' copies; no ceiling is not on offer.
    s.CopyLimitMB = ReadInt(store, QStringLiteral("CopyLimitMB"), kDefaultCopyLimitMB, false);
    if (s.CopyLimitMB < 1) {
        s.CopyLimitMB = kDefaultCopyLimitMB;
    }
    s.PictureLimitMP =
        ReadInt(store, QStringLiteral("PictureLimitMP"), kDefaultPictureLimitMP, false);
    if (s.PictureLimitMP < 1) {
        s.PictureLimitMP = kDefaultPictureLimitMP;
    }
}

platform::ClipboardLimits ReadLimits(const TSettings& s) {
    platform::ClipboardLimits limits;
    limits.maxBytes = qint64(s.CopyLimitMB) * 1024 * 1024;
    limits.maxPixels = qint64(s.PictureLimitMP) * 1000 * 1000;
    return limits;
}

QStringList ReadListSetting(TClipStore& store, const QString& name) {
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList entries = store.GetSetting(name).split(kBreak);
    if (!entries.isEmpty() && entries.last().isEmpty()) {
        entries.removeLast();
    }
    return entries;
}

void WriteListSetting(TClipStore& store, const QString& name, const QStringList& entries) {
    QString text;
    for (const QString& e : entries) {
        text += e + QStringLiteral("\r\n");
    }
    store.PutSetting(name, text);
}
