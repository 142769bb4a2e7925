#pragma once
// The program's configuration and its loader. Keys, defaults and write-backs live here.

#include <QString>
#include <stdexcept>

#include "platform/Platform.h"

class TClipStore;

// A stored text that should hold a whole number but does not.
class EConvertError : public std::runtime_error {
  public:
    explicit EConvertError(const QString& message);
    QString Message() const { return message_; }

  private:
    QString message_;
};

// Converts a stored integer; throws EConvertError with the standard message otherwise.
int StrToInt(const QString& text);

inline const QString kRegistrySettingsKey = QStringLiteral("Software\\VORNEX\\Hoardwell\\Settings");

struct TSettings {
    int NumClips = 10;
    int NumBaks = 3;
    int DblClick = 1;
    int CommentSize = 10;
    int DefSize = 10;
    int SizeClipListFont = 8;
    int SizeCatFont = 8;
    int StartMin = 0;
    int WinStart = 0;
    int CloseButton = 1;
    QString CommentFont = QStringLiteral("Arial");
    QString DefFont = QStringLiteral("Arial");
    QString ClipListFont = QStringLiteral("Arial");
    QString CatFont = QStringLiteral("Arial");
    QString WavFile;
    QString PlayWav;
    QString IgnoreText;
    int TextSize = 20480;
    QString IgnoreImage;
    int ImageSize = 512000;
    int URLLaunch = 0;              // as stored
    bool URLLaunchBrowser = false;  // what the program does: stored 1 and a browser exists
    int URLColor = 16711680;        // 0x00BBGGRR
    QString email;
    QString smtpserver;
    QString smtpuser;
    QString smtppass;       // unprotected, for use only; never stored or shown in this form
    QString smtppassError;  // why the saved smtppass cannot be read; empty when it can
    bool AutoExpand = false;
    bool MagicPaste = false;
    bool CaptureOff = false;
    bool WordWrap = true;
    QString AltIE;
    QString Backup;
    QString DisableURLs;
    QString PastePicker;
    QString ShowTrash;
    QString PPickerHK;
    QString SplashScreen4;
    int ImageScale = 0;
    QString IgnoreHDROPS = QStringLiteral("0");
    bool livespelling = true;
    // How much of another program's copy is read at all: megabytes of text, rich text, HTML
    // and the like, and millions of pixels of a picture.
    int CopyLimitMB = 32;
    int PictureLimitMP = 64;
};

inline constexpr int kDefaultCopyLimitMB = 32;
inline constexpr int kDefaultPictureLimitMP = 64;

// The reading ceilings the settings name.
platform::ClipboardLimits ReadLimits(const TSettings& settings);

// What loading the settings changes in the window. The main window implements it.
class ISettingsView {
  public:
    virtual ~ISettingsView() = default;
    virtual void ApplyFonts(const TSettings& s) = 0;
    virtual void SetURLColor(int bgr) = 0;
    virtual void SetAutoExpand(bool on) = 0;
    virtual void SetMagicPasteChecked(bool on) = 0;
    virtual void SetCaptureChecked(bool on) = 0;
    virtual void SetWordWrap(bool on) = 0;
    virtual void SetURLsActive(bool on) = 0;
    virtual void RegisterPickerHotkey(const QString& shortcut) = 0;
    // 0 own size, 1 scale to fit, 2 stretch
    virtual void SetImageScale(int mode) = 0;
    virtual void SetLiveSpelling(bool on) = 0;
};

struct TSettingsServices {
    TClipStore& store;
    platform::IRegistry& registry;
    platform::ISecrets& secrets;
    bool browserAvailable = false;
};

// Reads every setting in the stored order with its defaults and write-backs and applies it.
// A stored integer that is not a number throws EConvertError; what was read before stays in
// `settings`, the rest is skipped.
void LoadSettings(TSettingsServices services, TSettings& settings, ISettingsView& view);

// Reads a list setting: entries one a line, any line break accepted.
QStringList ReadListSetting(TClipStore& store, const QString& name);
// Writes a list setting: each entry followed by CR LF.
void WriteListSetting(TClipStore& store, const QString& name, const QStringList& entries);
