#include "Rtf.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <limits>
#include <map>

#include "RtfFormat.h"
#include "RtfParser.h"
#include "RtfPlain.h"

namespace rtf {
namespace {

using namespace detail;

bool IsRtf(const QByteArray& bytes) {
    return RtfStart(bytes) >= 0;
}

// Text that is not RTF: UTF-8 when it decodes cleanly, Latin-1 otherwise.
QString DecodePlain(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = QString::fromLatin1(bytes);
    }
    return text;
}

// What QTextDocument::toPlainText gives after setPlainText, with CR LF line ends.
QString PlainFromText(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
            case '\r':
                if (i + 1 < text.size() && text.at(i + 1) == u'\n') {
                    ++i;
                }
                out += QLatin1String("\r\n");
                break;
            case '\n':
            case 0x2028:
            case 0x2029:
            case 0xFDD0:
            case 0xFDD1:
                out += QLatin1String("\r\n");
                break;
            case 0x00A0:
                out += QChar(' ');
                break;
            default:
                out += QChar(c);
        }
    }
    return out;
}

class TPlainSink final : public ISink {
  public:
    explicit TPlainSink(qsizetype expected) { out_.reserve(expected); }

    void Text(QStringView text, const TCharProps&) override {
        Separate();
        // A line break grows to two characters; size for the worst case, then trim.
        const qsizetype start = out_.size();
        out_.resize(start + 2 * text.size());
        QChar* out = out_.data() + start;
        for (QChar ch : text) {
            switch (ch.unicode()) {
                case 0x2028:
                    *out++ = QChar('\r');
                    *out++ = QChar('\n');
                    break;
                case 0x00A0:
                    *out++ = QChar(' ');
                    break;
                default:
                    *out++ = ch;
            }
        }
        out_.resize(out - out_.constData());
    }

    void Picture(TPicture&, const TCharProps&) override {
        Separate();
        out_ += QChar(QChar::ObjectReplacementCharacter);
    }

    void ParagraphEnd(const TParaProps&, const TCharProps&, QStringView marker) override {
        Separate();
        out_.insert(paraStart_, marker);
        ++ended_;
        atParagraphStart_ = true;
    }

    QString Take() { return std::move(out_); }

  private:
    void Separate() {
        if (atParagraphStart_) {
            if (ended_ > 0) {
                out_ += QLatin1String("\r\n");
            }
            paraStart_ = out_.size();
        }
        atParagraphStart_ = false;
    }

    QString out_;
    qsizetype paraStart_ = 0;
    int ended_ = 0;
    bool atParagraphStart_ = true;
};

// The length of `text` cut to at most `room`, never between the halves of a surrogate pair.
qsizetype FittingLength(QStringView text, qsizetype room) {
    if (text.size() <= room) {
        return text.size();
    }
    if (room > 0 && text.at(room - 1).isHighSurrogate()) {
        --room;
    }
    return room;
}

class TDocumentSink final : public ISink {
  public:
    // `maxChars` below 0: no limit.
    TDocumentSink(QTextDocument& doc, qsizetype maxChars)
        : doc_(doc), cursor_(&doc), room_(maxChars < 0 ? kUnlimited : maxChars) {}

    void SetParser(const TParser* parser) { parser_ = parser; }
    bool LeftOut() const { return leftOut_; }

    void Text(QStringView text, const TCharProps& props) override {
        if (!StartBlock()) {
            return;
        }
        const qsizetype n = FittingLength(text, room_);
        if (n < text.size()) {
            leftOut_ = true;
            room_ = 0;
        } else {
            room_ -= n;
        }
        if (n > 0) {
            cursor_.insertText(text.first(n).toString(), CharFormat(props));
        }
    }

    void Picture(TPicture& picture, const TCharProps& props) override {
        if (!StartBlock()) {
            return;
        }
        if (room_ < 1) {
            leftOut_ = true;
            return;
        }
        --room_;
        const QString name =
            QLatin1String(kImageScheme) + u':' +
            QString::fromLatin1(
                QCryptographicHash::hash(picture.data, QCryptographicHash::Sha1).toHex());
        doc_.addResource(QTextDocument::ImageResource, QUrl(name), picture.data);
        QTextImageFormat image;
        image.merge(CharFormat(props));
        image.setName(name);
        if (picture.goalWidth > 0) {
            image.setWidth(TwipsToPixels(picture.goalWidth));
        }
        if (picture.goalHeight > 0) {
            image.setHeight(TwipsToPixels(picture.goalHeight));
        }
        cursor_.insertImage(image);
    }

    void ParagraphEnd(const TParaProps& para, const TCharProps& mark, QStringView marker) override {
        // The paragraph that was cut still gets its own formatting; the ones after it are
        // left out.
        if (!StartBlock()) {
            return;
        }
        const TListRef list = parser_->ListFor(para);
        cursor_.setBlockFormat(BlockFormat(para, list));
        cursor_.setBlockCharFormat(CharFormat(mark));
        ApplyList(list);
        const QTextBlock block = cursor_.block();
        if (!marker.isEmpty() || block.textList() != nullptr) {
            // The list draws its own marker; the writer's, or that there was none, stays for
            // the plain text.
            QTextBlockFormat kept;
            kept.setProperty(kMarkerProperty, marker.toString());
            kept.setProperty(kMarkerItemProperty, block.textList() != nullptr
                                                      ? block.textList()->itemText(block)
                                                      : QString());
            cursor_.mergeBlockFormat(kept);
        }
        needBlock_ = true;
    }

  private:
    static constexpr qsizetype kUnlimited = std::numeric_limits<qsizetype>::max();

    // Opens the paragraph that content goes to; false when it is beyond the limit. A kept
    // paragraph holds at least one character, so a cut never ends on an empty one.
    bool StartBlock() {
        if (needBlock_) {
            if (room_ < 2 || leftOut_) {
                leftOut_ = true;
                return false;
            }
            cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
            --room_;
            needBlock_ = false;
        }
        return true;
    }

    const QTextCharFormat& CharFormat(const TCharProps& props) {
        auto it = formats_.find(props);
        if (it != formats_.end()) {
            return it.value();
        }
        TRunFormat run;
        if (const TFontEntry* font = parser_->Font(props.font)) {
            run.family = font->name;
        }
        run.halfPoints = props.halfPoints;
        run.bold = props.bold;
        run.italic = props.italic;
        run.strike = props.strike;
        run.underline = props.underline;
        run.vAlign = props.vAlign;
        run.fg = parser_->Colour(props.fg);
        run.bg = parser_->Colour(props.bg);
        run.link = parser_->Link(props.link);
        return formats_.insert(props, ToCharFormat(run)).value();
    }

    static QTextBlockFormat BlockFormat(const TParaProps& para, const TListRef& list) {
        QTextBlockFormat block;
        switch (para.align) {
            case EAlign::Left:
                break;
            case EAlign::Right:
                block.setAlignment(Qt::AlignRight);
                break;
            case EAlign::Center:
                block.setAlignment(Qt::AlignHCenter);
                break;
            case EAlign::Justify:
                block.setAlignment(Qt::AlignJustify);
                break;
        }
        int left = para.left;
        int first = para.firstLine;
        if (list.style != EListStyle::None) {
            // The list draws its own indent and marker; \li and a hanging \fi carry them.
            left = std::max(0, left - (list.level + 1) * kListIndentTwips);
            first = std::max(0, first);
        }
        if (left != 0) {
            block.setLeftMargin(TwipsToPixels(left));
        }
        if (para.right != 0) {
            block.setRightMargin(TwipsToPixels(para.right));
        }
        if (first != 0) {
            block.setTextIndent(TwipsToPixels(first));
        }
        if (para.before != 0) {
            block.setTopMargin(TwipsToPixels(para.before));
        }
        if (para.after != 0) {
            block.setBottomMargin(TwipsToPixels(para.after));
        }
        return block;
    }

    void ApplyList(const TListRef& ref) {
        if (ref.style == EListStyle::None) {
            // Old-style numbering runs only over consecutive paragraphs.
            std::erase_if(lists_, [](const auto& e) { return e.first.first == -1; });
            return;
        }
        // A new item at a level restarts the lists nested below it.
        std::erase_if(lists_, [&](const auto& e) {
            return e.first.first == ref.group && e.first.second > ref.level;
        });
        const QTextListFormat::Style style = ToQtListStyle(ref.style);
        QTextList*& slot = lists_[{ref.group, ref.level}];
        if (slot != nullptr && slot->format().style() == style) {
            slot->add(cursor_.block());
            return;
        }
        QTextListFormat format;
        format.setStyle(style);
        format.setIndent(ref.level + 1);
        slot = cursor_.createList(format);
    }

    QTextDocument& doc_;
    QTextCursor cursor_;
    qsizetype room_;
    bool leftOut_ = false;
    const TParser* parser_ = nullptr;
    bool needBlock_ = false;
    QHash<TCharProps, QTextCharFormat> formats_;
    std::map<std::pair<int, int>, QTextList*> lists_;
};

}  // namespace

namespace {

bool ReadInto(const QByteArray& bytes, QTextDocument& doc, qsizetype maxChars) {
    // clear() also drops the pictures of whatever the document held before.
    doc.clear();
    bool complete = true;
    if (!IsRtf(bytes)) {
        QString text = DecodePlain(bytes);
        if (maxChars >= 0) {
            const qsizetype n = FittingLength(text, maxChars);
            complete = n == text.size();
            text.truncate(n);
        }
        doc.setPlainText(text);
        doc.setModified(false);
        return complete;
    }
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    {
        TDocumentSink sink(doc, maxChars);
        TParser parser(bytes, sink, false);
        sink.SetParser(&parser);
        // One more than is kept, so that a document longer than the limit always shows the
        // sink something to leave out.
        parser.SetLimit(maxChars < 0 ? -1 : maxChars + 1);
        QTextCursor batch(&doc);
        batch.beginEditBlock();
        parser.Run();
        batch.endEditBlock();
        complete = !sink.LeftOut();
    }
    doc.setUndoRedoEnabled(undo);
    doc.setModified(false);
    return complete;
}

}  // namespace

void Read(const QByteArray& bytes, QTextDocument& doc) {
    ReadInto(bytes, doc, -1);
}

bool ReadHead(const QByteArray& bytes, QTextDocument& doc, qsizetype maxChars) {
    return ReadInto(bytes, doc, std::max<qsizetype>(maxChars, 0));
}

QString PlainText(const QByteArray& bytes) {
    QString text;
    PlainTextInto(bytes, text);
    if (text.capacity() > 2 * text.size() + 256) {
        text.squeeze();
    }
    return text;
}

QString DocumentText(const QTextDocument& doc) {
    QString text;
    text.reserve(doc.characterCount() + doc.blockCount());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin()) {
            text += QLatin1String("\r\n");
        }
        text += BlockMarker(block);
        const QString line = block.text();
        for (QChar ch : line) {
            switch (ch.unicode()) {
                // Frame boundaries too, as QTextDocument::toPlainText gives them.
                case 0x2028:
                case 0x2029:
                case 0xFDD0:
                case 0xFDD1:
                    text += QLatin1String("\r\n");
                    break;
                case 0x00A0:
                    text += u' ';
                    break;
                default:
                    text += ch;
            }
        }
    }
    return text;
}

QString detail::PlainTextReference(const QByteArray& bytes) {
    if (!IsRtf(bytes)) {
        return PlainFromText(DecodePlain(bytes));
    }
    TPlainSink sink(bytes.size() / 2);
    TParser parser(bytes, sink, true);
    parser.Run();
    return sink.Take();
}

}  // namespace rtf
