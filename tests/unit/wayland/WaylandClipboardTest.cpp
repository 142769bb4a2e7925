#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <map>

#include "platform/ClipboardOffer.h"
#include "platform/wayland/WaylandClipboard.h"

using namespace platform;

namespace {

// An owner answering from a table; a type missing from it is refused, and "stall" in place of
// the bytes runs out of time. Records what was asked, in order.
struct TOwner {
    explicit TOwner(std::map<QString, QByteArray> offered) : types(std::move(offered)) {}
    std::map<QString, QByteArray> types;
    QStringList asked;

    QStringList Offered() const {
        QStringList list;
        for (const auto& [type, bytes] : types) {
            list << type;
        }
        return list;
    }
    FetchMime Fetch() {
        return [this](const QString& mime, qint64 ceiling) {
            asked << mime;
            TFetched t;
            const auto it = types.find(mime);
            if (it == types.end()) {
                return t;
            }
            if (it->second == "stall") {
                t.status = TFetched::TimedOut;
                return t;
            }
            if (it->second.size() > ceiling) {
                t.status = TFetched::TooLarge;
                t.size = it->second.size();
                return t;
            }
            t.status = TFetched::Ok;
            t.data = it->second;
            return t;
        };
    }
};

QByteArray Png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(ClipboardOfferMapping, TextPrefersUtf8TypesAndReadsStringAsLatin1) {
    TOwner utf8({{"text/plain", "plain"}, {"UTF8_STRING", "utf8 \xc3\xa4"}, {"STRING", "x"}});
    auto offer = ReadOfferedCopy(utf8.Offered(), {}, utf8.Fetch());
    ASSERT_TRUE(offer && offer->text);
    EXPECT_EQ(*offer->text, QString::fromUtf8("utf8 ä"));
    EXPECT_EQ(utf8.asked, QStringList{"UTF8_STRING"});

    TOwner latin1(std::map<QString, QByteArray>{{"STRING", "caf\xe9"}});
    offer = ReadOfferedCopy(latin1.Offered(), {}, latin1.Fetch());
    ASSERT_TRUE(offer && offer->text);
    EXPECT_EQ(*offer->text, QString::fromUtf8("café"));
}

TEST(ClipboardOfferMapping, HtmlKeepsTheBrowsersSourceAddress) {
    struct Case {
        const char* sourceType;
        QByteArray source;
    };
    const QByteArray mozUtf16 = QByteArray("h\0t\0t\0p\0s\0:\0/\0/\0e\0.\0o\0r\0g\0/\0p\0", 30);
    for (const Case& c : {Case{"text/x-moz-url-priv", mozUtf16},
                          Case{"chromium/x-source-url", "https://e.org/p"}}) {
        TOwner owner({{"text/html", "<b>bold</b>"},
                      {c.sourceType, c.source},
                      {"text/plain;charset=utf-8", "bold"}});
        auto offer = ReadOfferedCopy(owner.Offered(), {}, owner.Fetch());
        ASSERT_TRUE(offer);
        EXPECT_TRUE(offer->htmlOffered);
        EXPECT_TRUE(offer->htmlBlock.contains("SourceURL:https://e.org/p\r\n")) << c.sourceType;
        EXPECT_TRUE(offer->htmlBlock.contains("<b>bold</b>"));
        EXPECT_EQ(offer->text.value_or(QString()), "bold");
    }
}

TEST(ClipboardOfferMapping, AFileManagersCopyIsFilesNotText) {
    TOwner owner({{"text/uri-list", "file:///tmp/a%20b.txt\r\nfile:///etc/hosts\r\n"},
                  {"text/plain", "/tmp/a b.txt\n/etc/hosts"}});
    auto offer = ReadOfferedCopy(owner.Offered(), {}, owner.Fetch());
    ASSERT_TRUE(offer && offer->uriList);
    EXPECT_FALSE(offer->textOffered);
    EXPECT_FALSE(owner.asked.contains("text/plain"));
}

TEST(ClipboardOfferMapping, PasswordHintFailsClosed) {
    struct Case {
        const char* hint;
        bool secret;
    };
    for (const Case& c :
         {Case{"secret", true}, Case{"", true}, Case{"stall", true}, Case{"public", false}}) {
        TOwner owner({{"x-kde-passwordManagerHint", c.hint}, {"text/plain", "hunter2"}});
        auto offer = ReadOfferedCopy(owner.Offered(), {}, owner.Fetch());
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->secret, c.secret) << c.hint;
        EXPECT_EQ(offer->text.has_value(), !c.secret) << c.hint;
        EXPECT_EQ(offer->problem.kind, ClipboardReadProblem::None);
    }
}

TEST(ClipboardOfferMapping, APictureIsReadOnlyWhenNoTextComesFirstAndWithinItsCeiling) {
    TOwner withText({{"image/png", Png(4, 4)}, {"text/plain", "caption"}});
    auto offer = ReadOfferedCopy(withText.Offered(), {}, withText.Fetch());
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->imageOffered);
    EXPECT_FALSE(offer->image);
    EXPECT_FALSE(withText.asked.contains("image/png"));

    TOwner alone({{"image/png", Png(40, 30)}});
    offer = ReadOfferedCopy(alone.Offered(), {}, alone.Fetch());
    ASSERT_TRUE(offer && offer->image);
    EXPECT_EQ(offer->image->size(), QSize(40, 30));

    ClipboardLimits small;
    small.maxPixels = 100;
    offer = ReadOfferedCopy(alone.Offered(), small, alone.Fetch());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->problem.kind, ClipboardReadProblem::TooLarge);
    EXPECT_EQ(offer->problem.pictureSize, QSize(40, 30));
    EXPECT_FALSE(offer->image);
}

TEST(ClipboardOfferMapping, AStalledOrOversizedFormatGivesUpTheWholeCopy) {
    TOwner stalled({{"text/html", "stall"}, {"text/plain", "words"}});
    auto offer = ReadOfferedCopy(stalled.Offered(), {}, stalled.Fetch());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->problem.kind, ClipboardReadProblem::TimedOut);
    EXPECT_EQ(offer->problem.what, "HTML");
    EXPECT_FALSE(offer->text);  // nothing of a copy given up is kept

    ClipboardLimits limits;
    limits.maxBytes = 4;
    TOwner large(std::map<QString, QByteArray>{{"text/plain", "too long"}});
    offer = ReadOfferedCopy(large.Offered(), limits, large.Fetch());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->problem.kind, ClipboardReadProblem::TooLarge);
    EXPECT_EQ(offer->problem.limit, 4);
    EXPECT_EQ(offer->problem.size, 8);

    // Replaced while it was read: nothing is delivered at all.
    FetchMime abandon = [](const QString&, qint64) {
        TFetched t;
        t.status = TFetched::Abandoned;
        return t;
    };
    EXPECT_EQ(ReadOfferedCopy({"text/plain"}, {}, abandon), nullptr);
}

TEST(WaylandClipboardWrite, OurWriteReadsBackAsTheSameContent) {
    ClipboardWrite write;
    write.text = QString::fromUtf8("Grüße, ½ €");
    write.files = QStringList{"/tmp/a b.txt", QString::fromUtf8("/tmp/ä")};
    std::map<QString, QByteArray> served;
    for (const auto& [type, bytes] : MimeTypesOfWrite(write)) {
        served[type] = bytes;
    }
    TOwner owner(served);
    auto offer = ReadOfferedCopy(owner.Offered(), {}, owner.Fetch());
    ASSERT_TRUE(offer && offer->uriList);
    EXPECT_EQ(OfferOfWrite(write)->uriList, offer->uriList);
    // A file list is files, whatever text rides with it.
    EXPECT_FALSE(offer->textOffered);

    ClipboardWrite text;
    text.text = QString::fromUtf8("Grüße, ½ €");
    served.clear();
    for (const auto& [type, bytes] : MimeTypesOfWrite(text)) {
        served[type] = bytes;
    }
    TOwner textOwner(served);
    offer = ReadOfferedCopy(textOwner.Offered(), {}, textOwner.Fetch());
    ASSERT_TRUE(offer && offer->text);
    EXPECT_EQ(*offer->text, *text.text);
}

}  // namespace
