#include "capture/CapturePipeline.h"

#include "capture/ProcessHelpers.h"
#include "paste/SendKeys.h"
#include "rules/RuleModel.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"

namespace {

constexpr int kNameLength = 200;

// Decimal digits of `text` read as a number; other characters are skipped.
qint64 DigitsValue(const QByteArray& text) {
    qint64 n = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            if (n > (qint64(1) << 40)) {
                break;  // far past any block's end; stop before it can overflow
            }
        }
    }
    return n;
}

bool TitleContains(const QString& title, const QString& fragment) {
    return !fragment.isEmpty() && title.contains(fragment);
}

QString FileListName(const QString& listText) {
    QString name = listText.left(kNameLength);
    for (QChar& c : name) {
        if (c.unicode() < 32 || c.unicode() > 126) {
            c = u' ';
        }
    }
    return name;
}

}  // namespace

THtmlSource ParseHtmlFormat(const QByteArray& block) {
    THtmlSource out;
    // The header's offsets count bytes, so the HTML part is cut from the bytes; cutting the
    // decoded text would lose characters whenever the header holds a non-ASCII address.
    qsizetype start = block.indexOf("StartHTML");
    if (start < 0) {
        start = 0;
    }
    const qsizetype lf = block.indexOf('\n', start);
    const qint64 n = lf < 0 ? 0 : DigitsValue(block.mid(start, lf - start + 1));
    const qint64 from = std::max<qint64>(n, 1) - 1;
    if (from < block.size()) {
        out.notes = TrimControls(QString::fromUtf8(block.mid(from)));
    }

    const QString text = QString::fromUtf8(block);
    const qsizetype source = text.indexOf(QStringLiteral("SourceURL:"));
    if (source >= 0) {
        const qsizetype cr = text.indexOf(u'\r', source + 10);
        if (cr >= 0) {
            out.url = TrimControls(text.mid(source + 10, cr - source - 10 + 1));
        }
    }
    return out;
}

QString UrlFromWindowInfo(const QString& reply) {
    const qsizetype open = reply.indexOf(u'"');
    if (open < 0) {
        return reply;
    }
    const qsizetype close = reply.indexOf(u'"', open + 1);
    return close < 0 ? reply.mid(open + 1) : reply.mid(open + 1, close - open - 1);
}

QString UrlFromText(const QString& name) {
    static const char* const kSchemes[] = {"http://", "mailto:", "https://", "ftp://"};
    for (const char* scheme : kSchemes) {
        if (name.startsWith(QLatin1String(scheme), Qt::CaseSensitive)) {
            const qsizetype space = name.indexOf(u' ');
            return space < 0 ? name : name.left(space);
        }
    }
    return {};
}

QString ReadIETitleMarker() {
    return {};
}

QString TCapturePipeline::SourceAddress(const TClipboardSnapshot& snap, QString& notes) {
    QString url;
    if (snap.firstOpeningSucceeded && snap.html) {
        THtmlSource source = ParseHtmlFormat(*snap.html);
        url = std::move(source.url);
        notes = std::move(source.notes);
    }
    if (snap.firstOpeningSucceeded) {
        const QString& title = snap.windowTitle;
        const QString exe = ExeFileNameUpper(ExeNameFromWindow(s_.windows, snap.foregroundWindow));
        // Named browsers replace an address the HTML carried: the tracked one is the page.
        if ((url.isEmpty() && TitleContains(title, ReadIETitleMarker())) ||
            title.contains(QStringLiteral("Netscape")) || exe == QStringLiteral("OPERA.EXE") ||
            exe == QStringLiteral("OPERA")) {
            url = UrlFromWindowInfo(host_.CurrentBrowserURL());
        }
    }
    if (url.isEmpty() && TitleContains(snap.windowTitle, s_.settings.AltIE)) {
        url = UrlFromWindowInfo(host_.CurrentBrowserURL());
    }
    if (url.isEmpty() && snap.mainWindowInFront && snap.browserShowing) {
        url = host_.BuiltInBrowserURL();
    }
    return url;
}

bool TCapturePipeline::Duplicate(const QString& remembered) {
    if (s_.editCache.PlainText() == lastCapturedText_) {
        s_.editCache.SetPlainText(remembered);
        return true;
    }
    lastCapturedText_ = s_.editCache.PlainText();
    return false;
}

std::optional<TCapturePipeline::TStaged> TCapturePipeline::StageBitmap(const QImage& image) {
    s_.imageCache.SetBitmap(image);
    TStaged st;
    st.size = s_.imageCache.ToBmp().size();
    st.name = QStringLiteral("Image %1 x %2").arg(image.width()).arg(image.height());
    st.type = cliptype::kBitmap;
    st.kind = kKindPicture;
    return st;
}

std::optional<TCapturePipeline::TStaged> TCapturePipeline::StageMetafile(const QByteArray& emf) {
    if (!s_.imageCache.FromEmf(emf)) {
        return std::nullopt;  // not an enhanced metafile: nothing obtainable
    }
    const QSize size = s_.imageCache.PictureSize();
    TStaged st;
    st.size = emf.size();
    st.name = QStringLiteral("Image %1 x %2").arg(size.width()).arg(size.height());
    st.type = cliptype::kMetafile;
    st.kind = kKindPicture;
    return st;
}

std::optional<TCapturePipeline::TStaged> TCapturePipeline::Stage(const TClipboardSnapshot& snap,
                                                                 QString& url, TCaptureEnd& end) {
    end = TCaptureEnd::NothingUsable;
    TEditCache& edit = s_.editCache;
    if (snap.richTextOffered) {
        if (!snap.richText) {
            return std::nullopt;
        }
        const QString remembered = edit.PlainText();
        edit.SetPlainMode(false);
        edit.Clear();
        edit.LoadRtf(*snap.richText);
        if (Duplicate(remembered)) {
            end = TCaptureEnd::Duplicate;
            return std::nullopt;
        }
        const qint64 size = edit.ToRtf().size();
        if (snap.unicodeText) {
            TStaged st;
            st.name = snap.unicodeText->left(kNameLength);
            if (url.isEmpty()) {
                url = UrlFromText(st.name);
            }
            st.size = size;
            st.type = cliptype::kRtf;
            st.kind = kKindRichText;
            st.textLimit = true;
            return st;
        }
        if (snap.bitmap) {
            return StageBitmap(*snap.bitmap);
        }
        if (snap.metafile) {
            return StageMetafile(*snap.metafile);
        }
        return std::nullopt;
    }
    if (snap.textOffered) {
        if (!snap.unicodeText) {
            return std::nullopt;
        }
        edit.SetPlainMode(false);
        edit.SetDefaultFont(s_.settings.DefFont, s_.settings.DefSize);
        const QString remembered = edit.PlainText();
        edit.SetPlainText(*snap.unicodeText);
        if (Duplicate(remembered)) {
            end = TCaptureEnd::Duplicate;
            return std::nullopt;
        }
        TStaged st;
        st.size = edit.ToRtf().size();
        st.name = edit.PlainText().left(kNameLength);
        if (url.isEmpty()) {
            url = UrlFromText(st.name);
        }
        st.type = cliptype::kText;
        st.kind = kKindText;
        st.textLimit = true;
        return st;
    }
    if (snap.bitmapOffered) {
        return snap.bitmap ? StageBitmap(*snap.bitmap) : std::nullopt;
    }
    if (snap.metafileOffered) {
        return snap.metafile ? StageMetafile(*snap.metafile) : std::nullopt;
    }
    if (snap.filesOffered) {
        if (s_.settings.IgnoreHDROPS == QStringLiteral("1") || !snap.files) {
            return std::nullopt;
        }
        QString listText;
        for (const QString& path : *snap.files) {
            listText += path + QStringLiteral("\r\n");
        }
        edit.SetPlainMode(false);
        edit.SetPlainText(listText);
        if (edit.PlainText() == lastCapturedText_) {
            edit.Clear();
            end = TCaptureEnd::Duplicate;
            return std::nullopt;
        }
        lastCapturedText_ = edit.PlainText();
        TStaged st;
        st.size = edit.ToRtf().size();
        st.name = FileListName(listText);
        st.type = cliptype::kDropFiles;
        st.kind = kKindDropFiles;
        st.textLimit = true;
        return st;
    }
    return std::nullopt;
}

void TCapturePipeline::PasteIntoWindow(const QString& title) {
    const platform::WinId target = HandleFromTitle(s_.windows, title);
    if (target == 0) {
        return;
    }
    const platform::WinId previous = s_.windows.Foreground();
    host_.MakeWindowActive(target);
    host_.SendKeystrokes(keystroke::kPaste);
    host_.MakeWindowActive(previous);
}

TCaptureEnd TCapturePipeline::CapturePipeline(const TClipboardSnapshot& snap) {
    // Whatever a password manager marks as secret never reaches the store, nor the caches.
    if (snap.markedSecret) {
        return TCaptureEnd::Secret;
    }
    QString pasteWindow;
    const TCaptureEnd end = Capture(snap, pasteWindow);
    // End of capture. An error thrown above skips this: the capture ends where it failed.
    if (!pasteWindow.isEmpty()) {
        PasteIntoWindow(pasteWindow);
    }
    s_.messages.ProcessPending();
    host_.ForgetShownRow();
    return end;
}

TCaptureEnd TCapturePipeline::Capture(const TClipboardSnapshot& snap, QString& pasteWindow) {
    QString notes;
    QString url = SourceAddress(snap, notes);
    if (!snap.secondOpeningSucceeded) {
        return TCaptureEnd::NotOpened;
    }
    TCaptureEnd end = TCaptureEnd::NothingUsable;
    std::optional<TStaged> st = Stage(snap, url, end);
    if (!st) {
        return end;
    }

    const TSettings& set = s_.settings;
    if (st->textLimit ? (set.IgnoreText == QStringLiteral("1") && st->size > set.TextSize)
                      : (set.IgnoreImage == QStringLiteral("1") && st->size > set.ImageSize)) {
        return TCaptureEnd::TooLarge;
    }

    const bool isText = st->kind != kKindPicture;
    TRuleClip clip;
    clip.name = st->name;
    clip.windowTitle = snap.windowTitle;
    clip.kind = st->kind;
    if (isText) {
        clip.plainText = s_.editCache.PlainText();
    }
    clip.url = url;
    const TRuleOutcome outcome = EvaluateRules(s_.store, s_.rules, host_.DefaultCategoryId(), clip);
    if (outcome.ignore) {
        // The copy is still on the clipboard, so an ignoring rule can still paste it.
        pasteWindow = outcome.pasteWindow;
        return TCaptureEnd::IgnoredByRule;
    }
    if (isText && HasSearchPatterns(outcome.searchPatterns)) {
        const std::optional<QString> text = ApplyReplacements(
            s_.editCache.PlainText(), outcome.searchPatterns, outcome.replacements, host_);
        if (!text) {
            return TCaptureEnd::ReplacementFailed;
        }
        s_.editCache.SetPlainText(*text);
        const std::optional<QString> name =
            ApplyReplacements(st->name, outcome.searchPatterns, outcome.replacements, host_);
        if (!name) {
            return TCaptureEnd::ReplacementFailed;
        }
        st->name = *name;
    }

    const TAddClipResult added =
        s_.clips.AddClip(st->name, QString::number(st->size), outcome.prompt, notes,
                         outcome.categoryId.toLongLong(), url, st->type, snap.windowTitle);
    host_.ShowAddedClip(added, outcome.categoryId);
    // After storing and before the paste action, as the user expects to hear it.
    if (set.PlayWav == QStringLiteral("1")) {
        s_.sound.PlayWav(set.WavFile);
    }
    pasteWindow = outcome.pasteWindow;
    return TCaptureEnd::Stored;
}
