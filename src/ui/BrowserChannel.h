#pragma once
// The private line between the program and its browser process: frames of a 4-byte length
// and a CBOR map with the message's kind under "t". Each side bounds what it accepts.

#include <sys/types.h>
#include <QByteArray>
#include <QCborMap>
#include <QString>

namespace browserchannel {

// Chromium refuses data: addresses above 2 MB, and a document given as text travels as one.
inline constexpr qsizetype kMaxHtmlBytes = 1536 * 1024;
// What the browser process accepts: one document and its envelope.
inline constexpr qsizetype kMaxToChildBytes = kMaxHtmlBytes + 64 * 1024;
// What the program accepts from the browser process: addresses, titles and status lines only.
inline constexpr qsizetype kMaxFromChildBytes = 256 * 1024;
// Each text the browser process sends is cut to this many characters.
inline constexpr qsizetype kMaxTextChars = 32 * 1024;

QByteArray Frame(const QCborMap& message);

// Collects bytes as they arrive and hands out whole messages.
class TFrameReader {
  public:
    enum class TResult { None, Message, Bad };

    explicit TFrameReader(qsizetype limit) : limit_(limit) {}

    void Append(const QByteArray& bytes) { buffer_.append(bytes); }
    // The next whole message. Bad for a frame over the limit or one that is no CBOR map;
    // the line is then beyond repair.
    TResult Next(QCborMap* message);
    qsizetype Buffered() const { return buffer_.size(); }

  private:
    qsizetype limit_;
    QByteArray buffer_;
    bool bad_ = false;
};

// A text field of a message, cut to kMaxTextChars; empty when absent or not a text.
QString Text(const QCborMap& message, const char* key);
QString Kind(const QCborMap& message);

// The process at the other end of a connected local socket; -1 when it cannot be told.
pid_t PeerPid(qintptr socketDescriptor);

}  // namespace browserchannel
