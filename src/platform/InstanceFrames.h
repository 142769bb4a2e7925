#pragma once
// The frames of a command sent to the running copy over the single-instance socket, and of
// its answer. One request and one answer per connection:
//   request  "HWQ1 <headBytes> <bodyBytes>\n" head body
//   answer   "HWA1 <exit> <outBytes> <errBytes>\n" out err
// A first line that does not start with "HWQ1 " is a one-way message (the activate message
// of a second start), as before commands existed. Every length is bounded before anything
// is allocated: the socket is outside input.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

struct InstanceRequest {
    QByteArray head;  // what to do (the command's words)
    QByteArray body;  // the text a command carries (add)
};

struct InstanceAnswer {
    int exitCode = 0;  // 0 done, 1 failed, 2 usage
    QByteArray out;    // for standard output (or the file a command writes)
    QByteArray err;    // for standard error
};

namespace frames {

// The longest first line a one-way message may have.
inline constexpr qsizetype kMaxOneWayBytes = 256;
inline constexpr qsizetype kMaxHeaderLineBytes = 64;
inline constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// The text a command carries: the default copy limit of capture (CopyLimitMB, 32 MB).
inline constexpr qsizetype kMaxBodyBytes = 32 * 1024 * 1024;
// Output and messages of one answer (a picture or a long list); bounded on both sides.
inline constexpr qsizetype kMaxAnswerBytes = 128 * 1024 * 1024;

QByteArray EncodeRequest(const InstanceRequest& request);
QByteArray EncodeAnswer(const InstanceAnswer& answer);

// Takes in what a client sends, piece by piece.
class RequestReader {
  public:
    enum class State { NeedMore, OneWay, Request, Malformed };
    State Feed(QByteArrayView data);
    State Current() const { return state_; }
    // OneWay: the line without its end.
    const QByteArray& Line() const { return line_; }
    // Request: the request taken in.
    const InstanceRequest& Request() const { return request_; }
    // Malformed: what was wrong, for the answer.
    const QString& Problem() const { return problem_; }

  private:
    State Fail(const QString& problem);
    State state_ = State::NeedMore;
    QByteArray header_;
    bool headerDone_ = false;
    qsizetype headBytes_ = 0;
    qsizetype bodyBytes_ = 0;
    QByteArray line_;
    InstanceRequest request_;
    QString problem_;
};

// Takes in the running copy's answer, piece by piece.
class AnswerReader {
  public:
    enum class State { NeedMore, Answer, Malformed };
    State Feed(QByteArrayView data);
    State Current() const { return state_; }
    const InstanceAnswer& Answer() const { return answer_; }
    const QString& Problem() const { return problem_; }

  private:
    State Fail(const QString& problem);
    State state_ = State::NeedMore;
    QByteArray header_;
    bool headerDone_ = false;
    qsizetype outBytes_ = 0;
    qsizetype errBytes_ = 0;
    InstanceAnswer answer_;
    QString problem_;
};

// A decimal count of at most `max`, digits only; -1 for anything else.
qsizetype ParseCount(QByteArrayView text, qsizetype max);

}  // namespace frames
}  // namespace platform
