#include "capture/ClipboardSnapshot.h"

using platform::ClipFormat;

void ReadClipboardContent(platform::IClipboard& clipboard, TClipboardSnapshot& s) {
    s.markedSecret = clipboard.MarkedSecret();
    if (s.markedSecret) {
        return;
    }
    s.readProblem = clipboard.ReadProblem();
    if (s.readProblem.kind != platform::ClipboardReadProblem::None) {
        return;
    }
    // The X11 clipboard needs no opening; both readings always "open".
    s.firstOpeningSucceeded = true;
    s.secondOpeningSucceeded = true;

    if (clipboard.HasFormat(ClipFormat::Html)) {
        QByteArray html = clipboard.ReadHtmlFormat();
        if (!html.isEmpty()) {
            s.html = std::move(html);
        }
    }

    s.richTextOffered = clipboard.HasFormat(ClipFormat::RichText);
    if (s.richTextOffered) {
        QByteArray rtf = clipboard.ReadRichText();
        if (!rtf.isEmpty()) {
            s.richText = std::move(rtf);
        }
    }
    s.textOffered = clipboard.HasFormat(ClipFormat::Text);
    if (s.textOffered) {
        QString text = clipboard.ReadText();
        // Text ends at its first zero, as the system's text format does.
        const qsizetype zero = text.indexOf(QChar(u'\0'));
        if (zero >= 0) {
            text.truncate(zero);
        }
        if (!text.isEmpty()) {
            s.unicodeText = std::move(text);
        }
    }

    s.bitmapOffered = clipboard.HasFormat(ClipFormat::Bitmap);
    s.metafileOffered = clipboard.HasFormat(ClipFormat::Metafile);
    s.filesOffered = clipboard.HasFormat(ClipFormat::DroppedFiles);

    // Rich text without its Unicode form falls back to a picture.
    const bool pictureReachable = s.richTextOffered ? !s.unicodeText.has_value() : !s.textOffered;
    if (pictureReachable) {
        if (s.bitmapOffered || s.richTextOffered) {
            QImage image = clipboard.ReadBitmap();
            if (!image.isNull()) {
                s.bitmap = std::move(image);
            }
        }
        const bool bitmapWins = s.richTextOffered ? s.bitmap.has_value() : s.bitmapOffered;
        if (!bitmapWins && (s.metafileOffered || s.richTextOffered)) {
            QByteArray emf = clipboard.ReadMetafile();
            if (!emf.isEmpty()) {
                s.metafile = std::move(emf);
            }
        }
    }
    if (s.filesOffered && !s.richTextOffered && !s.textOffered && !s.bitmapOffered &&
        !s.metafileOffered) {
        QStringList files = clipboard.ReadDroppedFiles();
        for (QString& path : files) {
            path.truncate(kMaxDroppedPathLength);
        }
        if (!files.isEmpty()) {
            s.files = std::move(files);
        }
    }
}
