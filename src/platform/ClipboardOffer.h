#pragma once
// One change of the clipboard as another program offered it, and the choice of what to read
// from a list of MIME types. Shared by the desktops whose clipboards speak MIME names.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/Platform.h"

namespace platform {

// What one owner offered for one change, as far as it was read.
struct ClipboardOffer {
    quint32 owner = 0;
    bool ownedByUs = false;  // the change is our own write: nothing of it was read
    bool secret = false;     // a password manager's hint was offered and did not say otherwise
    ClipboardReadProblem problem;

    bool textOffered = false;  // any text target
    bool richTextOffered = false;
    bool htmlOffered = false;
    bool imageOffered = false;
    bool metafileOffered = false;
    bool uriListOffered = false;

    std::optional<QString> text;
    std::optional<QByteArray> richText;
    QByteArray htmlBlock;  // the "HTML Format" block, empty when none was delivered
    std::optional<QImage> image;
    std::optional<QByteArray> metafile;
    std::optional<QByteArray> uriList;
};

// A password manager's hint marks a copy secret unless it was read and names something else:
// an empty, unreadable or unanswered hint fails closed.
bool HintSaysSecret(const std::optional<QByteArray>& hint);

// The answer to reading one MIME type of an offer.
struct TFetched {
    enum Status { Ok, Refused, TimedOut, TooLarge, Abandoned };
    Status status = Refused;
    QByteArray data;
    qint64 size = 0;      // on TooLarge: the size announced or reached
    bool cutOff = false;  // on TooLarge: the owner was still sending at the ceiling
};

// Reads `mime` from the owner, at most `ceiling` bytes. Abandoned: the offer was replaced or
// the reader stopped, and nothing of it is delivered.
using FetchMime = std::function<TFetched(const QString& mime, qint64 ceiling)>;

// Reads the formats of an offer of `offered` MIME types the way the capture takes them (the
// hint first, the file list, HTML with its source address, rich text, text, then a picture
// only when no text comes before it) and maps them onto ClipboardOffer. Null when the offer
// was abandoned; an offer given up for time or size keeps only its problem.
std::shared_ptr<ClipboardOffer> ReadOfferedCopy(const QStringList& offered,
                                                const ClipboardLimits& limits,
                                                const FetchMime& fetch);

// What ReadOfferedCopy reads for text, best first; "STRING" is Latin-1, the others UTF-8.
const QStringList& TextMimeTypes();

}  // namespace platform
