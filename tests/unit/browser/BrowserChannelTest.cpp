// Framing of the line to the browser process: whole messages however the bytes arrive, and a
// line that is beyond repair once a frame breaks the rules.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QtEndian>

#include "ui/BrowserChannel.h"

namespace bc = browserchannel;

namespace {

QCborMap Message(const QString& kind, const QString& text) {
    return {{QStringLiteral("t"), kind}, {QStringLiteral("text"), text}};
}

QByteArray Header(quint32 length) {
    QByteArray out(4, '\0');
    qToBigEndian(length, out.data());
    return out;
}

TEST(BrowserChannel, MessagesComeWholeHoweverTheBytesArrive) {
    const QByteArray two = bc::Frame(Message(QStringLiteral("status"), QStringLiteral("Done"))) +
                           bc::Frame(Message(QStringLiteral("title"), QStringLiteral("Ünïcode")));
    for (int chunk : {1, 3, 5, 1000}) {
        SCOPED_TRACE(chunk);
        bc::TFrameReader reader(1024);
        QStringList seen;
        QCborMap message;
        for (qsizetype at = 0; at < two.size(); at += chunk) {
            reader.Append(two.mid(at, chunk));
            while (reader.Next(&message) == bc::TFrameReader::TResult::Message) {
                seen << bc::Kind(message) + QLatin1Char(' ') + bc::Text(message, "text");
            }
        }
        EXPECT_EQ(seen,
                  QStringList({QStringLiteral("status Done"), QStringLiteral("title Ünïcode")}));
        EXPECT_EQ(reader.Buffered(), 0);
    }
}

TEST(BrowserChannel, ABrokenFrameEndsTheLine) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        // Refused from its header, before the body is collected.
        {"length over the limit", Header(1025)},
        {"length far over the limit", Header(0xffffffffu)},
        {"no CBOR", Header(3) + QByteArray("\xff\xff\xff", 3)},
        {"CBOR that is no map", Header(1) + QByteArray("\x01", 1)},
        {"an array", Header(1) + QByteArray("\x80", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bc::TFrameReader reader(1024);
        reader.Append(c.bytes);
        QCborMap message;
        EXPECT_EQ(reader.Next(&message), bc::TFrameReader::TResult::Bad);
        // A good frame after a broken one is not trusted.
        reader.Append(bc::Frame(Message(QStringLiteral("status"), QStringLiteral("x"))));
        EXPECT_EQ(reader.Next(&message), bc::TFrameReader::TResult::Bad);
    }
}

TEST(BrowserChannel, TextsAreCutAndWrongTypesReadAsEmpty) {
    const QCborMap message{{QStringLiteral("t"), 7},
                           {QStringLiteral("text"), QString(bc::kMaxTextChars + 10, 'a')},
                           {QStringLiteral("list"), QCborArray{1, 2}}};
    EXPECT_EQ(bc::Kind(message), QString());
    EXPECT_EQ(bc::Text(message, "text").size(), bc::kMaxTextChars);
    EXPECT_EQ(bc::Text(message, "list"), QString());
    EXPECT_EQ(bc::Text(message, "missing"), QString());
}

}  // namespace
