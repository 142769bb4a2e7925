#include "capture/CapturePipeline.h"

#include <QDir>
#include <QFileInfo>

#include "capture/ProcessHelpers.h"
#include "paste/SendKeys.h"
#include "platform/HtmlFormat.h"
#include "rules/RuleModel.h"
#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"

namespace {

constexpr int kNameLength = 200;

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
    const platform::THtmlFormatParts parts = platform::ReadHtmlFormat(block);
    THtmlSource out{TrimControls(parts.sourceUrl), TrimControls(parts.html)};
    if (out.notes.size() > kMaxHtmlNotesChars) {
        qsizetype cut = kMaxHtmlNotesChars;
        if (out.notes.at(cut - 1).isHighSurrogate()) {
            --cut;  // never half a character
        }
        out.notes.truncate(cut);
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

TCapturePipeline::TCapturePipeline(TCaptureServices services, ICaptureHost& host)
    : s_(services), host_(host) {
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(kRetryIntervalMs);
    retryTimer_.callOnTimeout([this] {
        // Runs from the event loop: nothing may escape it.
        try {
            RetryPending();
        } catch (const std::exception& e) {
            ReportFailure(QString::fromUtf8(e.what()));
        }
    });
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
        // Named browsers replace an address the HTML carried with the tracked one, but only
        // when the tracker has one: where it cannot ask the browser, the page's own address
        // is all there is.
        if ((url.isEmpty() && TitleContains(title, ReadIETitleMarker())) ||
            title.contains(QStringLiteral("Netscape")) || exe == QStringLiteral("OPERA.EXE") ||
            exe == QStringLiteral("OPERA")) {
            const QString tracked = UrlFromWindowInfo(host_.CurrentBrowserURL());
            if (!tracked.isEmpty()) {
                url = tracked;
            }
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
    st.size = bmp::FileSize(image);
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
    if (snap.readProblem.kind != platform::ClipboardReadProblem::None) {
        return ReportReadProblem(snap.readProblem);
    }
    QString pasteWindow;
    const QString remembered = lastCapturedText_;
    TCaptureEnd end = TCaptureEnd::NotStored;
    try {
        end = Capture(snap, pasteWindow);
    } catch (const EStoreError& e) {
        end = TCaptureEnd::NotStored;
        ReportFailure(Reason(e));
    } catch (const std::exception& e) {
        end = TCaptureEnd::NotStored;
        ReportFailure(QString::fromUtf8(e.what()));
    }
    if (end == TCaptureEnd::NotStored) {
        // The same text copied again once the cause is gone is a new copy, not a repeat.
        lastCapturedText_ = remembered;
    }
    // End of capture. The copy is still on the clipboard, so a rule's paste goes ahead even
    // when storing failed.
    if (!pasteWindow.isEmpty()) {
        PasteIntoWindow(pasteWindow);
    }
    s_.messages.ProcessPending();
    host_.ForgetShownRow();
    return end;
}

QString TCapturePipeline::Reason(const EStoreError& e) const {
    const QString path = s_.store.Path();
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    switch (e.Code() & 0xFF) {
        case 13:  // SQLITE_FULL
            return QStringLiteral(
                       "the disk that holds the data folder \"%1\" is full (%2). "
                       "Free some space there")
                .arg(folder, e.Message());
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            return QStringLiteral("another program is using the database \"%1\" (%2)")
                .arg(QDir::toNativeSeparators(path), e.Message());
        default:
            return e.Message();
    }
}

void TCapturePipeline::Report(const QString& text, bool problem) {
    reportShown_ = !text.isEmpty();
    host_.ReportCapture(text, problem);
}

TCaptureEnd TCapturePipeline::ReportReadProblem(const platform::ClipboardReadProblem& problem) {
    if (problem.kind == platform::ClipboardReadProblem::TimedOut) {
        Report(QStringLiteral("Hoardwell passed over a copy: the program that holds it did not "
                              "send its %1 in time.")
                   .arg(problem.what),
               true);
        return TCaptureEnd::PassedOver;
    }
    const auto megabytes = [](qint64 bytes) {
        const double mb = double(bytes) / (1024 * 1024);
        return QString::number(mb, 'f', bytes % (1024 * 1024) == 0 ? 0 : 1) + QStringLiteral(" MB");
    };
    QString size;
    if (problem.pictureSize.isValid()) {
        size = QStringLiteral(
                   "its picture has %1 million pixels (%2 x %3), more than the %4 "
                   "million allowed")
                   .arg(QString::number(double(problem.size) / 1e6, 'f', 1))
                   .arg(problem.pictureSize.width())
                   .arg(problem.pictureSize.height())
                   .arg(QString::number(double(problem.limit) / 1e6, 'g', 6));
    } else {
        size = QStringLiteral("its %1 is %2%3, more than the %4 a copy may have")
                   .arg(problem.what, problem.atLeast ? QStringLiteral("at least ") : QString(),
                        megabytes(problem.size), megabytes(problem.limit));
    }
    Report(QStringLiteral("Hoardwell did not store the copy: %1. The limit is on the Advanced "
                          "page of Tools > Options.")
               .arg(size),
           true);
    return TCaptureEnd::TooLarge;
}

void TCapturePipeline::ReportFailure(const QString& reason) {
    Report(QStringLiteral("Hoardwell could not store the copy: %1.").arg(reason), true);
}

bool TCapturePipeline::Keep(TPendingCopy copy) {
    copy.draft.Picture = QImage();  // the payload holds it; a waiting copy keeps one form only
    const qint64 bytes = copy.draft.Payload.size() + copy.draft.AddedText.size() * 2;
    if (pending_.size() >= kMaxPending || pendingBytes_ + bytes > kMaxPendingBytes) {
        return false;
    }
    pendingBytes_ += bytes;
    pending_.push_back(std::move(copy));
    retryTimer_.start();
    return true;
}

TCaptureEnd TCapturePipeline::CaptureInto(const TClipboardSnapshot& snapshot,
                                          const QString& categoryId) {
    categoryOverride_ = categoryId;
    struct TReset {
        QString& s;
        ~TReset() { s.clear(); }
    } reset{categoryOverride_};
    return CapturePipeline(snapshot);
}

void TCapturePipeline::Stored(const TPendingCopy& copy, const TAddClipResult& result) {
    lastStoredClipId_ = result.ClipId;
    host_.ShowAddedClip(result, copy.categoryId);
    if (!result.NotesError.isEmpty()) {
        Report(QStringLiteral("The copy was stored, but its comments could not be: %1.")
                   .arg(result.NotesError),
               true);
    }
}

TCaptureEnd TCapturePipeline::StoreCopy(TPendingCopy copy) {
    // Copies kept waiting go first, so that the list keeps the order of copying.
    if (!pending_.empty() && !retrying_) {
        RetryPending();
    }
    QString reason;
    if (pending_.empty()) {
        try {
            const TAddClipResult result = s_.clips.Store(copy.draft);
            if (reportShown_ && result.NotesError.isEmpty()) {
                Report({}, false);
            }
            Stored(copy, result);
            return TCaptureEnd::Stored;
        } catch (const EStoreError& e) {
            if (!TClipStore::IsTemporary(e)) {
                ReportFailure(Reason(e));
                return TCaptureEnd::NotStored;
            }
            reason = Reason(e);
        }
    } else {
        reason = QStringLiteral("earlier copies are still waiting to be stored");
    }
    if (!Keep(std::move(copy))) {
        ReportFailure(reason + QStringLiteral("; too many copies are waiting already"));
        return TCaptureEnd::NotStored;
    }
    Report(QStringLiteral("Hoardwell could not store the copy yet: %1. It keeps the copy and "
                          "stores it as soon as it can (%2 waiting).")
               .arg(reason)
               .arg(pending_.size()),
           true);
    return TCaptureEnd::Pending;
}

void TCapturePipeline::RetryPending() {
    if (retrying_ || pending_.empty()) {
        return;
    }
    retrying_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{retrying_};
    int stored = 0;
    while (!pending_.empty()) {
        // Taken out first: a comment prompt while it is stored may let a nested capture run.
        TPendingCopy copy = std::move(pending_.front());
        pending_.pop_front();
        pendingBytes_ -= copy.draft.Payload.size() + copy.draft.AddedText.size() * 2;
        TAddClipResult result;
        try {
            result = s_.clips.Store(copy.draft);
        } catch (const EStoreError&) {
            pendingBytes_ += copy.draft.Payload.size() + copy.draft.AddedText.size() * 2;
            pending_.push_front(std::move(copy));
            retryTimer_.start();
            break;
        }
        ++stored;
        Stored(copy, result);
    }
    if (stored > 0 && pending_.empty()) {
        Report(
            stored == 1
                ? QStringLiteral("The copy that was waiting has been stored.")
                : QStringLiteral("The %1 copies that were waiting have been stored.").arg(stored),
            false);
    }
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
    TRuleOutcome outcome = EvaluateRules(s_.store, s_.rules, host_.DefaultCategoryId(), clip);
    if (!categoryOverride_.isEmpty()) {
        outcome.categoryId = categoryOverride_;
    }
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

    pasteWindow = outcome.pasteWindow;
    TClipDraft draft =
        s_.clips.Draft(st->name, QString::number(st->size), outcome.prompt, notes,
                       outcome.categoryId.toLongLong(), url, st->type, snap.windowTitle);
    end = StoreCopy({std::move(draft), outcome.categoryId});
    // After storing and before the paste action, as the user expects to hear it.
    if (end == TCaptureEnd::Stored && set.PlayWav == QStringLiteral("1")) {
        s_.sound.PlayWav(set.WavFile);
    }
    return end;
}
