#include "BrowserChannel.h"

#include <sys/socket.h>

#include <QCborValue>
#include <QtEndian>

namespace browserchannel {

QByteArray Frame(const QCborMap& message) {
    const QByteArray body = message.toCborValue().toCbor();
    QByteArray out(4, '\0');
    qToBigEndian(quint32(body.size()), out.data());
    return out + body;
}

TFrameReader::TResult TFrameReader::Next(QCborMap* message) {
    if (bad_) {
        return TResult::Bad;
    }
    if (buffer_.size() < 4) {
        return TResult::None;
    }
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    if (qsizetype(length) > limit_) {
        bad_ = true;
        buffer_.clear();
        return TResult::Bad;
    }
    if (buffer_.size() - 4 < qsizetype(length)) {
        return TResult::None;
    }
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(buffer_.mid(4, length), &error);
    buffer_.remove(0, 4 + length);
    if (error.error != QCborError::NoError || !value.isMap()) {
        bad_ = true;
        buffer_.clear();
        return TResult::Bad;
    }
    *message = value.toMap();
    return TResult::Message;
}

QString Text(const QCborMap& message, const char* key) {
    const QCborValue value = message.value(QLatin1String(key));
    return value.isString() ? value.toString().left(kMaxTextChars) : QString();
}

QString Kind(const QCborMap& message) {
    return Text(message, "t");
}

pid_t PeerPid(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return -1;
    }
    return credentials.pid;
}

}  // namespace browserchannel
