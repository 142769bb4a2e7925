#include "OfferedClipboard.h"

#include <QImageReader>
#include <algorithm>

#include "platform/UriList.h"

namespace platform {

namespace {

const ClipboardOffer kNothing;

QStringList LocalFiles(const ClipboardOffer& offer) {
    return offer.uriList ? LocalFilesOfUriList(*offer.uriList).files : QStringList();
}

}  // namespace

void OfferedClipboard::Notify(std::shared_ptr<const ClipboardOffer> offer,
                              std::function<void()> onChange, bool ourPicturesHeld) {
    std::shared_ptr<const ClipboardOffer> outer = current_;
    current_ = std::move(offer);
    ++delivering_;
    struct TRestore {
        OfferedClipboard& self;
        std::shared_ptr<const ClipboardOffer> outer;
        bool ourPicturesHeld;
        ~TRestore() {
            if (--self.delivering_ > 0) {
                self.current_ = std::move(outer);
            } else if (self.current_ && !(ourPicturesHeld && self.current_->ownedByUs) &&
                       (self.current_->image || self.current_->metafile)) {
                auto lean = std::make_shared<ClipboardOffer>(*self.current_);
                lean->image.reset();
                lean->metafile.reset();
                self.current_ = std::move(lean);
            }
        }
    } restore{*this, std::move(outer), ourPicturesHeld};
    onChange();
}

void OfferedClipboard::LimitPictureDecoding(const ClipboardLimits& limits) {
    const qint64 megabytes = limits.maxPixels > 0 ? (limits.maxPixels * 4 >> 20) + 1 : 0;
    QImageReader::setAllocationLimit(
        limits.maxPixels > 0 ? int(std::clamp<qint64>(megabytes, 128, 1 << 20)) : 0);
}

bool OfferedClipboard::MarkedSecret() const {
    return current_ && current_->secret;
}

ClipboardReadProblem OfferedClipboard::ReadProblem() const {
    return current_ ? current_->problem : ClipboardReadProblem{};
}

bool OfferedClipboard::HasFormat(ClipFormat format) const {
    const ClipboardOffer& o = current_ ? *current_ : kNothing;
    switch (format) {
        case ClipFormat::Text:
            return o.textOffered;
        case ClipFormat::RichText:
            return o.richTextOffered;
        case ClipFormat::Html:
            return o.htmlOffered;
        case ClipFormat::Bitmap:
            return o.imageOffered;
        case ClipFormat::Metafile:
            return o.metafileOffered;
        case ClipFormat::DroppedFiles:
            return !LocalFiles(o).isEmpty();
    }
    return false;
}

QString OfferedClipboard::ReadText() const {
    return current_ && current_->text ? *current_->text : QString();
}

QByteArray OfferedClipboard::ReadRichText() const {
    return current_ && current_->richText ? *current_->richText : QByteArray();
}

QByteArray OfferedClipboard::ReadHtmlFormat() const {
    return current_ ? current_->htmlBlock : QByteArray();
}

QImage OfferedClipboard::ReadBitmap() const {
    return current_ && current_->image ? *current_->image : QImage();
}

QByteArray OfferedClipboard::ReadMetafile() const {
    return current_ && current_->metafile ? *current_->metafile : QByteArray();
}

QStringList OfferedClipboard::ReadDroppedFiles() const {
    return current_ ? LocalFiles(*current_) : QStringList();
}

bool OfferedClipboardWatch::AddListener(std::function<void()> onChange) {
    return clipboard_.StartWatching(std::move(onChange));
}

void OfferedClipboardWatch::RemoveListener() {
    clipboard_.StopWatching();
}

FILE* ClipboardTraceFile() {
    static FILE* const file = []() -> FILE* {
        const QByteArray value = qgetenv("HOARDWELL_DEBUG_CLIPBOARD");
        if (value.isEmpty() || value == "0") {
            return nullptr;
        }
        return value == "1" ? stderr : std::fopen(value.constData(), "a");
    }();
    return file;
}

}  // namespace platform
