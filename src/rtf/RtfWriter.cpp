// QTextDocument to RTF. Every choice here is a pure function of the document, and the reader
// maps each written construct back to the same document properties, so writing what was read
// from this writer gives the same bytes again.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "Rtf.h"
#include "RtfFormat.h"
#include "RtfParser.h"

namespace rtf {
namespace {

using namespace detail;

// Character properties as the reader would hold them, tracked to write only changes.
struct TWritten {
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    EUnderline underline = EUnderline::None;
    EVAlign vAlign = EVAlign::Normal;
    int fg = 0;
    int bg = 0;
};

void AppendNumber(QByteArray& out, const char* word, int value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += word;
    out.append(digits, end - digits);
}

// Appends `text` as RTF text. `afterWord` says whether a control word without its delimiter
// was just written; the return value says the same after the text.
bool AppendEscaped(QByteArray& out, QStringView text, bool afterWord, bool escapeSemicolon) {
    const qsizetype n = text.size();
    const QChar* s = text.data();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = s[i].unicode();
        // Runs of plain ASCII go out in one piece.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}' &&
            !(c == ';' && escapeSemicolon)) {
            if (afterWord) {
                out += ' ';
                afterWord = false;
            }
            char run[128];
            qsizetype len = 0;
            while (i < n && len < qsizetype(sizeof run)) {
                const char16_t d = s[i].unicode();
                if (d < 0x20 || d >= 0x7F || d == '\\' || d == '{' || d == '}' ||
                    (d == ';' && escapeSemicolon)) {
                    break;
                }
                run[len++] = static_cast<char>(d);
                ++i;
            }
            out.append(run, len);
            continue;
        }
        ++i;
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
            afterWord = false;
        } else if (c == '\t') {
            out += "\\tab";
            afterWord = true;
        } else if (c == 0x2028) {
            out += "\\line";
            afterWord = true;
        } else if (c == 0x00A0) {
            out += "\\~";
            afterWord = false;
        } else if (c == ';') {
            out += "\\'3b";
            afterWord = false;
        } else {
            AppendNumber(out, "\\u", static_cast<qint16>(c));
            out += '?';
            afterWord = false;
        }
    }
    return afterWord;
}

bool IsPng(const QByteArray& d) {
    return d.startsWith("\x89PNG\r\n\x1a\n");
}
bool IsJpeg(const QByteArray& d) {
    return d.startsWith("\xff\xd8\xff");
}

class TWriter {
  public:
    explicit TWriter(const QTextDocument& doc) : doc_(doc) {}

    QByteArray Run() {
        body_.reserve(doc_.characterCount() * 2 + 256);
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            WriteBlock(block);
        }
        QByteArray out;
        out.reserve(body_.size() + 512);
        out += "{\\rtf1\\ansi\\ansicpg1252\\deff0";
        out += "{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            AppendNumber(out, "{\\f", i);
            out += "\\fnil\\fcharset0 ";
            AppendEscaped(out, fonts_.at(i), false, true);
            out += ";}";
        }
        out += "}{\\colortbl;";
        for (const QColor& c : colours_) {
            AppendNumber(out, "\\red", c.red());
            AppendNumber(out, "\\green", c.green());
            AppendNumber(out, "\\blue", c.blue());
            out += ';';
        }
        out += '}';
        WriteListTables(out);
        out += '\n';
        out += body_;
        out += "}";
        return out;
    }

  private:
    void WriteBlock(const QTextBlock& block) {
        const QTextBlockFormat bf = block.blockFormat();
        const QTextList* list = block.textList();
        int level = 0;
        int ls = 0;
        if (list != nullptr) {
            level = std::clamp(list->format().indent() - 1, 0, kMaxListLevel);
            ls = ListIndex(list, level);
        }
        if (const QString marker = BlockMarker(block); !marker.isEmpty()) {
            body_ += "{\\listtext";
            AppendEscaped(body_, marker, true, false);
            body_ += '}';
        }
        body_ += "\\pard";
        switch (bf.alignment() & Qt::AlignHorizontal_Mask) {
            case Qt::AlignRight:
            case Qt::AlignRight | Qt::AlignAbsolute:
                body_ += "\\qr";
                break;
            case Qt::AlignHCenter:
                body_ += "\\qc";
                break;
            case Qt::AlignJustify:
                body_ += "\\qj";
                break;
            default:
                break;
        }
        const qreal leftPx = bf.leftMargin() + bf.indent() * doc_.indentWidth();
        int left = PixelsToTwips(leftPx);
        int first = PixelsToTwips(bf.textIndent());
        if (list != nullptr) {
            left = std::min(std::max(0, left) + (level + 1) * kListIndentTwips, kMaxTwips);
            first = first > 0 ? first : kListHangingTwips;
        }
        const int right = PixelsToTwips(bf.rightMargin());
        const int before = std::max(0, PixelsToTwips(bf.topMargin()));
        const int after = std::max(0, PixelsToTwips(bf.bottomMargin()));
        if (left != 0) {
            AppendNumber(body_, "\\li", left);
        }
        if (right != 0) {
            AppendNumber(body_, "\\ri", right);
        }
        if (first != 0) {
            AppendNumber(body_, "\\fi", first);
        }
        if (before != 0) {
            AppendNumber(body_, "\\sb", before);
        }
        if (after != 0) {
            AppendNumber(body_, "\\sa", after);
        }
        if (list != nullptr) {
            AppendNumber(body_, "\\ls", ls);
            AppendNumber(body_, "\\ilvl", level);
        }
        afterWord_ = true;

        bool wrote = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) {
                continue;
            }
            const QTextCharFormat cf = fragment.charFormat();
            const TRunFormat& run = RunFormat(fragment.charFormatIndex(), cf);
            if (cf.isImageFormat()) {
                const QTextImageFormat image = cf.toImageFormat();
                for (qsizetype i = 0; i < fragment.length(); ++i) {
                    QByteArray pict;
                    if (!PictureFor(image, pict)) {
                        continue;
                    }
                    SwitchLink(run.link);
                    WriteProps(run);
                    body_ += pict;
                    afterWord_ = false;
                    wrote = true;
                }
                continue;
            }
            QString text = fragment.text();
            SanitizeText(text);
            if (text.isEmpty()) {
                continue;
            }
            SwitchLink(run.link);
            WriteProps(run);
            afterWord_ = AppendEscaped(body_, text, afterWord_, false);
            wrote = true;
        }
        SwitchLink(QString());
        // Super- and subscript end before the paragraph mark: other readers otherwise drop the
        // raised text and run the paragraph into the next. An empty paragraph whose mark is
        // raised keeps it inside a group.
        EVAlign markAlign = EVAlign::Normal;
        if (!wrote) {
            TRunFormat mark = FromCharFormat(block.charFormat(), doc_);
            markAlign = mark.vAlign;
            mark.vAlign = EVAlign::Normal;
            WriteProps(mark);
        } else if (written_.vAlign != EVAlign::Normal) {
            body_ += "\\nosupersub";
            written_.vAlign = EVAlign::Normal;
        }
        switch (markAlign) {
            case EVAlign::Normal:
                body_ += "\\par\n";
                break;
            case EVAlign::Super:
                body_ += "{\\super\\par}\n";
                break;
            case EVAlign::Sub:
                body_ += "{\\sub\\par}\n";
                break;
        }
        afterWord_ = false;
    }

    // Documents reuse few formats for many fragments; resolve each one once.
    const TRunFormat& RunFormat(int index, const QTextCharFormat& format) {
        auto it = runFormats_.find(index);
        if (it == runFormats_.end()) {
            it = runFormats_.insert(index, FromCharFormat(format, doc_));
        }
        return it.value();
    }

    // Hyperlinks become fields; the field's groups scope the formatting written inside.
    void SwitchLink(const QString& link) {
        if (link == link_) {
            return;
        }
        if (!link_.isEmpty()) {
            body_ += "}}}";
            written_ = beforeLink_;
            afterWord_ = false;
        }
        link_ = link;
        if (!link_.isEmpty()) {
            QString target = link_;
            target.replace(u'\\', QLatin1String("\\\\"));
            target.replace(u'"', QLatin1String("%22"));
            body_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
            AppendEscaped(body_, target, false, false);
            body_ += "\"}}{\\fldrslt{";
            beforeLink_ = written_;
            afterWord_ = false;
        }
    }

    void WriteProps(const TRunFormat& run) {
        const int font = FontIndex(run.family);
        if (font != written_.font) {
            AppendNumber(body_, "\\f", font);
            written_.font = font;
            afterWord_ = true;
        }
        if (run.halfPoints != written_.halfPoints) {
            AppendNumber(body_, "\\fs", run.halfPoints);
            written_.halfPoints = run.halfPoints;
            afterWord_ = true;
        }
        const auto toggle = [&](bool want, bool& have, const char* on, const char* off) {
            if (want != have) {
                body_ += want ? on : off;
                have = want;
                afterWord_ = true;
            }
        };
        toggle(run.bold, written_.bold, "\\b", "\\b0");
        toggle(run.italic, written_.italic, "\\i", "\\i0");
        toggle(run.strike, written_.strike, "\\strike", "\\strike0");
        if (run.underline != written_.underline) {
            static const char* const kWords[] = {"\\ulnone",  "\\ul",       "\\uld",   "\\uldash",
                                                 "\\uldashd", "\\uldashdd", "\\ulwave"};
            body_ += kWords[static_cast<int>(run.underline)];
            written_.underline = run.underline;
            afterWord_ = true;
        }
        if (run.vAlign != written_.vAlign) {
            static const char* const kWords[] = {"\\nosupersub", "\\super", "\\sub"};
            body_ += kWords[static_cast<int>(run.vAlign)];
            written_.vAlign = run.vAlign;
            afterWord_ = true;
        }
        const int fg = ColourIndex(run.fg);
        if (fg != written_.fg) {
            AppendNumber(body_, "\\cf", fg);
            written_.fg = fg;
            afterWord_ = true;
        }
        const int bg = ColourIndex(run.bg);
        if (bg != written_.bg) {
            AppendNumber(body_, "\\highlight", bg);
            written_.bg = bg;
            afterWord_ = true;
        }
    }

    bool PictureFor(const QTextImageFormat& image, QByteArray& out) const {
        const QVariant resource = doc_.resource(QTextDocument::ImageResource, QUrl(image.name()));
        QByteArray data;
        QImage decoded;
        if (resource.typeId() == QMetaType::QByteArray) {
            data = resource.toByteArray();
            if (!IsPng(data) && !IsJpeg(data)) {
                decoded.loadFromData(data);
                data.clear();
            }
        } else if (resource.typeId() == QMetaType::QImage) {
            decoded = resource.value<QImage>();
        } else if (resource.typeId() == QMetaType::QPixmap) {
            decoded = resource.value<QPixmap>().toImage();
        }
        if (data.isEmpty()) {
            if (decoded.isNull()) {
                return false;
            }
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            if (!decoded.save(&buffer, "PNG")) {
                return false;
            }
        }
        QSize natural;
        {
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            natural = reader.size();
        }
        int goalW = image.width() > 0 ? std::max(0, PixelsToTwips(image.width())) : 0;
        int goalH = image.height() > 0 ? std::max(0, PixelsToTwips(image.height())) : 0;
        if (natural.width() > 0 && natural.height() > 0) {
            const qreal ratio = qreal(natural.width()) / natural.height();
            if (goalW == 0 && goalH == 0) {
                goalW = PixelsToTwips(natural.width());
                goalH = PixelsToTwips(natural.height());
            } else if (goalW == 0) {
                goalW = PixelsToTwips(goalH * ratio / 15.0);
            } else if (goalH == 0) {
                goalH = PixelsToTwips(goalW / ratio / 15.0);
            }
        }
        out = IsJpeg(data) ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
        if (natural.width() > 0 && natural.height() > 0) {
            AppendNumber(out, "\\picw", natural.width());
            AppendNumber(out, "\\pich", natural.height());
        }
        if (goalW > 0) {
            AppendNumber(out, "\\picwgoal", goalW);
        }
        if (goalH > 0) {
            AppendNumber(out, "\\pichgoal", goalH);
        }
        const QByteArray hex = data.toHex();
        constexpr qsizetype kLine = 128;
        for (qsizetype i = 0; i < hex.size(); i += kLine) {
            out += '\n';
            out.append(hex.constData() + i, std::min(kLine, hex.size() - i));
        }
        out += "}";
        return true;
    }

    int FontIndex(const QString& family) {
        auto it = fontIndex_.constFind(family);
        if (it != fontIndex_.cend()) {
            return it.value();
        }
        const int index = static_cast<int>(fonts_.size());
        fonts_.append(family);
        fontIndex_.insert(family, index);
        return index;
    }

    int ColourIndex(const QColor& colour) {
        if (!colour.isValid()) {
            return 0;
        }
        const QRgb key = colour.rgb();
        auto it = colourIndex_.constFind(key);
        if (it != colourIndex_.cend()) {
            return it.value();
        }
        colours_.append(QColor::fromRgb(key));
        const int index = static_cast<int>(colours_.size());
        colourIndex_.insert(key, index);
        return index;
    }

    int ListIndex(const QTextList* list, int level) {
        auto it = listIndex_.constFind(list);
        if (it != listIndex_.cend()) {
            return it.value();
        }
        lists_.append({FromQtListStyle(list->format().style()), level});
        const int index = static_cast<int>(lists_.size());
        listIndex_.insert(list, index);
        return index;
    }

    // Each list of the document becomes one RTF list whose levels up to its own all share
    // its style; \lsN then names it.
    void WriteListTables(QByteArray& out) const {
        if (lists_.isEmpty()) {
            return;
        }
        out += "{\\*\\listtable";
        for (int i = 0; i < lists_.size(); ++i) {
            const int id = i + 1;
            AppendNumber(out, "{\\list\\listtemplateid", id);
            for (int level = 0; level <= lists_.at(i).level; ++level) {
                out += "{\\listlevel";
                AppendNumber(out, "\\levelnfc", Nfc(lists_.at(i).style));
                out += "\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext";
                switch (lists_.at(i).style) {
                    case EListStyle::Disc:
                    case EListStyle::None:
                        out += "\\'01\\u8226?;}{\\levelnumbers;}";
                        break;
                    case EListStyle::Circle:
                        out += "\\'01\\u9702?;}{\\levelnumbers;}";
                        break;
                    case EListStyle::Square:
                        out += "\\'01\\u9642?;}{\\levelnumbers;}";
                        break;
                    default:
                        AppendNumber(out, "\\'02\\'0", level);
                        out += ".;}{\\levelnumbers\\'01;}";
                        break;
                }
                AppendNumber(out, "\\fi", kListHangingTwips);
                AppendNumber(out, "\\li", (level + 1) * kListIndentTwips);
                out += '}';
            }
            AppendNumber(out, "\\listid", id);
            out += '}';
        }
        out += "}{\\*\\listoverridetable";
        for (int i = 0; i < lists_.size(); ++i) {
            AppendNumber(out, "{\\listoverride\\listid", i + 1);
            AppendNumber(out, "\\listoverridecount0\\ls", i + 1);
            out += '}';
        }
        out += '}';
    }

    static int Nfc(EListStyle style) {
        switch (style) {
            case EListStyle::Decimal:
                return 0;
            case EListStyle::UpperRoman:
                return 1;
            case EListStyle::LowerRoman:
                return 2;
            case EListStyle::UpperAlpha:
                return 3;
            case EListStyle::LowerAlpha:
                return 4;
            default:
                return 23;
        }
    }

    struct TListOut {
        EListStyle style;
        int level;
    };

    const QTextDocument& doc_;
    QByteArray body_;
    TWritten written_;
    TWritten beforeLink_;
    QString link_;
    bool afterWord_ = false;
    QStringList fonts_;
    QHash<QString, int> fontIndex_;
    QList<QColor> colours_;
    QHash<QRgb, int> colourIndex_;
    QList<TListOut> lists_;
    QHash<const QTextList*, int> listIndex_;
    QHash<int, TRunFormat> runFormats_;
};

}  // namespace

QByteArray Write(const QTextDocument& doc) {
    return TWriter(doc).Run();
}

}  // namespace rtf
