#pragma once
// What the monitor hands the capture pipeline for one clipboard change.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Platform.h"

struct TClipboardSnapshot {
    // Taken by the monitor when the notification arrives.
    platform::WinId foregroundWindow = 0;
    QString windowTitle;
    bool mainWindowInFront = false;
    bool browserShowing = false;

    // Read from the clipboard. Absent data means the format was not offered or its owner
    // failed to render it; the *Offered flags tell the two apart.
    bool markedSecret = false;
    // The copy ran out of time or passed the ceiling while it was read: nothing else is set.
    platform::ClipboardReadProblem readProblem;
    bool firstOpeningSucceeded = false;
    std::optional<QByteArray> html;  // the "HTML Format" block
    bool secondOpeningSucceeded = false;
    bool richTextOffered = false;
    std::optional<QByteArray> richText;
    bool textOffered = false;
    std::optional<QString> unicodeText;
    bool bitmapOffered = false;
    std::optional<QImage> bitmap;
    bool metafileOffered = false;
    std::optional<QByteArray> metafile;  // EMF file image
    bool filesOffered = false;
    std::optional<QStringList> files;

    bool RichTextObtainable() const { return richText.has_value(); }
};

// The longest path a file list entry keeps.
inline constexpr int kMaxDroppedPathLength = 254;

// Fills the content fields from the clipboard. Content marked secret is not read at all.
// Pictures and file lists are read only when the format priority can reach them, so a large
// image beside a text costs nothing.
void ReadClipboardContent(platform::IClipboard& clipboard, TClipboardSnapshot& snapshot);
