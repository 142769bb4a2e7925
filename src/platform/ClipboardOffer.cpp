#include "ClipboardOffer.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <memory>

#include "platform/HtmlFormat.h"
#include "platform/UriList.h"

namespace platform {

namespace {

const QStringList kRichText = {QStringLiteral("text/rtf"), QStringLiteral("text/richtext"),
                               QStringLiteral("application/rtf")};
const QStringList kImages = {QStringLiteral("image/png"),   QStringLiteral("image/bmp"),
                             QStringLiteral("image/jpeg"),  QStringLiteral("image/gif"),
                             QStringLiteral("image/x-bmp"), QStringLiteral("image/tiff"),
                             QStringLiteral("image/webp")};
const QStringList kMetafiles = {QStringLiteral("image/emf"), QStringLiteral("image/x-emf")};
const QStringList kSources = {QStringLiteral("text/x-moz-url-priv"),
                              QStringLiteral("chromium/x-source-url")};
const QString kHint = QStringLiteral("x-kde-passwordManagerHint");
const QString kUriList = QStringLiteral("text/uri-list");
const QString kHtml = QStringLiteral("text/html");
constexpr qint64 kMaxHintBytes = 1024;
constexpr qint64 kMaxSourceBytes = 64 * 1024;

// Thrown inside one copy's reading when it ends early; `deliver` says whether the offer
// (with its problem) still goes to the interface.
struct TEndOfCopy {
    bool deliver;
};

QString FirstOf(const QStringList& offered, const QStringList& wanted) {
    for (const QString& w : wanted) {
        if (offered.contains(w)) {
            return w;
        }
    }
    return {};
}

}  // namespace

bool HintSaysSecret(const std::optional<QByteArray>& hint) {
    const QByteArray value = hint ? hint->trimmed() : QByteArray();
    return value.isEmpty() || value.compare("secret", Qt::CaseInsensitive) == 0;
}

const QStringList& TextMimeTypes() {
    static const QStringList types = {QStringLiteral("text/plain;charset=utf-8"),
                                      QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain"),
                                      QStringLiteral("TEXT"), QStringLiteral("STRING")};
    return types;
}

std::shared_ptr<ClipboardOffer> ReadOfferedCopy(const QStringList& offered,
                                                const ClipboardLimits& limits,
                                                const FetchMime& fetch) {
    auto offer = std::make_shared<ClipboardOffer>();
    const qint64 maxBytes = limits.maxBytes > 0 ? limits.maxBytes : (qint64(1) << 40);

    // One format: Ok or Refused come back; a copy out of time or over the ceiling ends here.
    auto transfer = [&](const QString& mime, const QString& what, qint64 ceiling) -> TFetched {
        TFetched t = fetch(mime, ceiling);
        switch (t.status) {
            case TFetched::Ok:
            case TFetched::Refused:
                return t;
            case TFetched::TimedOut:
                offer->problem.kind = ClipboardReadProblem::TimedOut;
                offer->problem.what = what;
                throw TEndOfCopy{true};
            case TFetched::TooLarge:
                offer->problem.kind = ClipboardReadProblem::TooLarge;
                offer->problem.what = what;
                offer->problem.size = t.size;
                offer->problem.atLeast = t.cutOff;
                offer->problem.limit = ceiling;
                throw TEndOfCopy{true};
            case TFetched::Abandoned:
                break;
        }
        throw TEndOfCopy{false};
    };
    auto get = [&](const QString& mime, const QString& what,
                   qint64 ceiling) -> std::optional<QByteArray> {
        TFetched t = transfer(mime, what, ceiling);
        if (t.status != TFetched::Ok) {
            return std::nullopt;
        }
        return std::move(t.data);
    };

    try {
        if (offered.contains(kHint)) {
            std::optional<QByteArray> hint;
            try {
                hint = get(kHint, QStringLiteral("hint"), kMaxHintBytes);
            } catch (const TEndOfCopy& end) {
                if (!end.deliver) {
                    throw;
                }
                hint.reset();
            }
            if (HintSaysSecret(hint)) {
                offer->problem = {};
                offer->secret = true;
                return offer;
            }
        }

        offer->uriListOffered = offered.contains(kUriList);
        bool fileCopy = false;
        if (offer->uriListOffered) {
            offer->uriList = get(kUriList, QStringLiteral("file list"), maxBytes);
            if (offer->uriList) {
                fileCopy = LocalFilesOfUriList(*offer->uriList).onlyFiles;
            }
        }

        offer->htmlOffered = offered.contains(kHtml);
        if (offer->htmlOffered) {
            const std::optional<QByteArray> html = get(kHtml, QStringLiteral("HTML"), maxBytes);
            if (html && !html->isEmpty()) {
                QString source;
                for (const QString& type : kSources) {
                    if (source.isEmpty() && offered.contains(type)) {
                        const std::optional<QByteArray> bytes =
                            get(type, QStringLiteral("source address"), kMaxSourceBytes);
                        if (bytes) {
                            source = DecodeSourceAddress(*bytes);
                        }
                    }
                }
                offer->htmlBlock = BuildHtmlFormat(DecodeHtmlOffer(*html), source);
            }
        }

        const QString rich = FirstOf(offered, kRichText);
        offer->richTextOffered = !rich.isEmpty();
        if (offer->richTextOffered) {
            offer->richText = get(rich, QStringLiteral("rich text"), maxBytes);
        }

        const QString text = FirstOf(offered, TextMimeTypes());
        offer->textOffered = !text.isEmpty() && !fileCopy;
        bool textObtained = false;
        if (offer->textOffered) {
            const TFetched t = transfer(text, QStringLiteral("text"), maxBytes);
            if (t.status == TFetched::Ok) {
                offer->text = text == QLatin1String("STRING") ? QString::fromLatin1(t.data)
                                                              : QString::fromUtf8(t.data);
                const qsizetype zero = offer->text->indexOf(QChar(u'\0'));
                textObtained = !offer->text->left(zero < 0 ? offer->text->size() : zero).isEmpty();
            }
        }

        const QString image = FirstOf(offered, kImages);
        offer->imageOffered = !image.isEmpty();
        const QString metafile = FirstOf(offered, kMetafiles);
        offer->metafileOffered = !metafile.isEmpty();
        // Pictures are read only when no text comes before them, as the capture takes them.
        const bool pictureReachable = offer->richTextOffered ? !textObtained : !offer->textOffered;
        if (pictureReachable && offer->imageOffered) {
            const qint64 pixels = limits.maxPixels > 0 ? limits.maxPixels : (qint64(1) << 40);
            // An encoded picture is never much larger than its pixels written out whole.
            const qint64 ceiling = std::min<qint64>(pixels * 4 + 1024 * 1024, qint64(1) << 40);
            std::optional<QByteArray> bytes = get(image, QStringLiteral("picture"), ceiling);
            if (bytes) {
                QBuffer buffer(&*bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, image.mid(6).toLatin1());
                reader.setDecideFormatFromContent(true);
                const QSize size = reader.size();
                if (size.isValid() && qint64(size.width()) * size.height() > pixels) {
                    offer->problem.kind = ClipboardReadProblem::TooLarge;
                    offer->problem.what = QStringLiteral("picture");
                    offer->problem.size = qint64(size.width()) * size.height();
                    offer->problem.limit = pixels;
                    offer->problem.pictureSize = size;
                    throw TEndOfCopy{true};
                }
                QImage decoded = reader.read();
                if (!decoded.isNull()) {
                    offer->image = std::move(decoded);
                }
            }
        }
        const bool bitmapWins =
            offer->richTextOffered ? offer->image.has_value() : offer->imageOffered;
        if (pictureReachable && !bitmapWins && offer->metafileOffered) {
            offer->metafile = get(metafile, QStringLiteral("picture"), maxBytes);
        }
        return offer;
    } catch (const TEndOfCopy& end) {
        if (!end.deliver) {
            return nullptr;
        }
        // Nothing of a copy given up is kept: the formats read so far may not belong together.
        auto given = std::make_shared<ClipboardOffer>();
        given->problem = offer->problem;
        return given;
    }
}

}  // namespace platform
