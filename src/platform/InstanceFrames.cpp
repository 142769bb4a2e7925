#include "InstanceFrames.h"

#include <QList>
#include <algorithm>

namespace platform::frames {

namespace {

const QByteArray kRequestTag = QByteArrayLiteral("HWQ1");
const QByteArray kAnswerTag = QByteArrayLiteral("HWA1");

// The header words after the tag, or none when the line is not "TAG word word...".
QList<QByteArray> HeaderWords(const QByteArray& line, const QByteArray& tag, int count) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != count + 1 || words.front() != tag) {
        return {};
    }
    return words.mid(1);
}

bool AllDigits(const QByteArray& word) {
    return !word.isEmpty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True while `header` may still become a line that starts with `tag` and a space.
bool MayStartWith(const QByteArray& header, const QByteArray& tag) {
    const QByteArray prefix = tag + ' ';
    const qsizetype n = std::min(header.size(), prefix.size());
    return header.left(n) == prefix.left(n);
}

}  // namespace

qsizetype ParseCount(QByteArrayView text, qsizetype max) {
    if (text.isEmpty() || text.size() > 12) {
        return -1;
    }
    qsizetype value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value <= max ? value : -1;
}

QByteArray EncodeRequest(const InstanceRequest& request) {
    QByteArray frame = kRequestTag + ' ' + QByteArray::number(request.head.size()) + ' ' +
                       QByteArray::number(request.body.size()) + '\n';
    frame.reserve(frame.size() + request.head.size() + request.body.size());
    frame += request.head;
    frame += request.body;
    return frame;
}

QByteArray EncodeAnswer(const InstanceAnswer& answer) {
    QByteArray frame = kAnswerTag + ' ' + QByteArray::number(answer.exitCode) + ' ' +
                       QByteArray::number(answer.out.size()) + ' ' +
                       QByteArray::number(answer.err.size()) + '\n';
    frame.reserve(frame.size() + answer.out.size() + answer.err.size());
    frame += answer.out;
    frame += answer.err;
    return frame;
}

RequestReader::State RequestReader::Fail(const QString& problem) {
    problem_ = problem;
    state_ = State::Malformed;
    return state_;
}

RequestReader::State RequestReader::Feed(QByteArrayView data) {
    if (state_ == State::Malformed || state_ == State::OneWay) {
        return state_;  // a one-way message is a line; what follows it is not read
    }
    if (state_ == State::Request) {
        return data.isEmpty() ? state_
                              : Fail(QStringLiteral("more bytes than the request announced"));
    }
    if (!headerDone_) {
        const qsizetype end = data.indexOf('\n');
        const qsizetype take = end < 0 ? data.size() : end;
        const bool request = MayStartWith(
            header_ + data.first(std::min<qsizetype>(take, 8)).toByteArray(), kRequestTag);
        const qsizetype limit = request ? kMaxHeaderLineBytes : kMaxOneWayBytes - 1;
        if (header_.size() + take > limit) {
            return Fail(QStringLiteral("the first line is longer than %1 bytes").arg(limit));
        }
        header_.append(data.first(take));
        if (end < 0) {
            return state_;
        }
        data = data.sliced(end + 1);
        if (!request) {
            line_ = header_;
            state_ = State::OneWay;
            return state_;
        }
        const QList<QByteArray> words = HeaderWords(header_, kRequestTag, 2);
        if (words.isEmpty() || !AllDigits(words[0]) || !AllDigits(words[1])) {
            return Fail(QStringLiteral("the request line is not \"HWQ1 <head> <body>\""));
        }
        headBytes_ = ParseCount(words[0], kMaxHeadBytes);
        bodyBytes_ = ParseCount(words[1], kMaxBodyBytes);
        if (headBytes_ <= 0) {
            return Fail(QStringLiteral("the request's command is empty or longer than %1 bytes")
                            .arg(kMaxHeadBytes));
        }
        if (bodyBytes_ < 0) {
            return Fail(QStringLiteral("the request's text is longer than %1 MB, the most a "
                                       "command can carry")
                            .arg(kMaxBodyBytes / (1024 * 1024)));
        }
        headerDone_ = true;
        // Nothing is reserved for the text: a peer that announces much and sends little
        // costs only what it sent.
    }
    const qsizetype toHead = std::min(data.size(), headBytes_ - request_.head.size());
    request_.head.append(data.first(toHead));
    data = data.sliced(toHead);
    const qsizetype toBody = std::min(data.size(), bodyBytes_ - request_.body.size());
    request_.body.append(data.first(toBody));
    data = data.sliced(toBody);
    if (request_.head.size() == headBytes_ && request_.body.size() == bodyBytes_) {
        state_ = State::Request;
        if (!data.isEmpty()) {
            return Fail(QStringLiteral("more bytes than the request announced"));
        }
    }
    return state_;
}

AnswerReader::State AnswerReader::Fail(const QString& problem) {
    problem_ = problem;
    state_ = State::Malformed;
    return state_;
}

AnswerReader::State AnswerReader::Feed(QByteArrayView data) {
    if (state_ == State::Malformed) {
        return state_;
    }
    if (state_ == State::Answer) {
        return data.isEmpty() ? state_
                              : Fail(QStringLiteral("more bytes than the answer announced"));
    }
    if (!headerDone_) {
        const qsizetype end = data.indexOf('\n');
        const qsizetype take = end < 0 ? data.size() : end;
        if (header_.size() + take > kMaxHeaderLineBytes) {
            return Fail(QStringLiteral("the answer's first line is too long"));
        }
        header_.append(data.first(take));
        if (end < 0) {
            return state_;
        }
        data = data.sliced(end + 1);
        const QList<QByteArray> words = HeaderWords(header_, kAnswerTag, 3);
        if (words.isEmpty()) {
            return Fail(QStringLiteral("the answer line is not \"HWA1 <exit> <out> <err>\""));
        }
        const qsizetype exitCode = ParseCount(words[0], 2);
        outBytes_ = ParseCount(words[1], kMaxAnswerBytes);
        errBytes_ = ParseCount(words[2], kMaxAnswerBytes);
        if (exitCode < 0 || outBytes_ < 0 || errBytes_ < 0 ||
            outBytes_ + errBytes_ > kMaxAnswerBytes) {
            return Fail(QStringLiteral("the answer's line holds a bad count"));
        }
        answer_.exitCode = int(exitCode);
        headerDone_ = true;
    }
    const qsizetype toOut = std::min(data.size(), outBytes_ - answer_.out.size());
    answer_.out.append(data.first(toOut));
    data = data.sliced(toOut);
    const qsizetype toErr = std::min(data.size(), errBytes_ - answer_.err.size());
    answer_.err.append(data.first(toErr));
    data = data.sliced(toErr);
    if (answer_.out.size() == outBytes_ && answer_.err.size() == errBytes_) {
        state_ = State::Answer;
        if (!data.isEmpty()) {
            return Fail(QStringLiteral("more bytes than the answer announced"));
        }
    }
    return state_;
}

}  // namespace platform::frames
