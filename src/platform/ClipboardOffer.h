#pragma once
// One change of the clipboard as another program offered it, the choice of what to read from
// a list of MIME types, and what a write of ours offers. Shared by the desktops whose
// clipboards speak MIME names.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// What reading one copy may take on every desktop: the time an owner has to start answering
// one format and the whole copy (a transfer that keeps delivering may run on up to its own
// hard limit), the types looked at in one offer, and the copies read but not yet taken by the
// interface, past which the reader waits.
struct ClipboardReadBounds {
    static constexpr int kFormatMs = 2000;
    static constexpr int kCopyMs = 3000;
    static constexpr int kMovingTransferMs = 15000;
    static constexpr int kMaxTypes = 1024;
    static constexpr int kMaxWaiting = 64;
};

// The clock the bounds are measured by: milliseconds since the program first asked.
qint64 ClipboardClockMs();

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
    // Text only: whether the answer is Latin-1, where the owner says so (an X reply's type).
    // Unsaid, "STRING" is Latin-1 and every other text type UTF-8.
    std::optional<bool> latin1;
};

// Reads `mime` from the owner, at most `ceiling` bytes. Abandoned: the offer was replaced or
// the reader stopped, and nothing of it is delivered.
using FetchMime = std::function<TFetched(const QString& mime, qint64 ceiling)>;

// The text types ReadOfferedCopy chooses from, best first: the MIME name first, as MIME
// desktops offer it, or X's own UTF8_STRING first. "STRING" is Latin-1, the others UTF-8.
const QStringList& TextMimeTypes();
const QStringList& X11TextTypes();

// Reads the formats of an offer of `offered` MIME types the way the capture takes them (the
// hint first, the file list, HTML with its source address, rich text, text, then a picture
// only when no text comes before it) and maps them onto ClipboardOffer; `textTypes` is the
// order text is chosen in. Null when the offer was abandoned; an offer given up for time or
// size keeps only its problem.
std::shared_ptr<ClipboardOffer> ReadOfferedCopy(const QStringList& offered,
                                                const ClipboardLimits& limits,
                                                const FetchMime& fetch,
                                                const QStringList& textTypes = TextMimeTypes());

// Every type ReadOfferedCopy may ask for with `textTypes`.
QStringList MimeTypesRead(const QStringList& textTypes);

// The MIME types and bytes our write offers, in order.
std::vector<std::pair<QString, QByteArray>> MimeTypesOfWrite(const ClipboardWrite& content);
// Our write as the offer the capture sees when it comes back as a change.
std::shared_ptr<ClipboardOffer> OfferOfWrite(const ClipboardWrite& content);

}  // namespace platform
