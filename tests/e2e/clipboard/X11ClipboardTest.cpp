// The X11 clipboard reader and writer against a real X server. Other programs own the
// clipboard (xclip, or hw_clip_owner for several targets at once); this process reads it
// through X11Clipboard, then writes and lets xclip read back.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/x11/X11Clipboard.h"
#include "support/TestSupport.h"

namespace {

// Runs before the shared main creates the application: without a display the xcb platform
// cannot start, so the binary comes up offscreen and every test skips.
const bool kPlatformChosen = [] {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    return true;
}();

constexpr int kWaitMs = 10000;

QByteArray Utf16Le(const QString& s) {
    QByteArray out;
    for (QChar c : s) {
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}

QByteArray Png(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

qsizetype HeaderNumber(const QByteArray& block, const QByteArray& name) {
    const qsizetype at = block.indexOf(name + ":");
    return at < 0 ? -1 : block.mid(at + name.size() + 1, 10).toLongLong();
}

class X11ClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kPlatformChosen);
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (DISPLAY is empty)";
        }
        if (QStandardPaths::findExecutable("xclip").isEmpty()) {
            GTEST_SKIP() << "needs xclip";
        }
        ASSERT_TRUE(watch_.AddListener([this] {
            ++changes_;
            if (onChange_) {
                onChange_();
            }
        }));
    }

    void TearDown() override {
        EndOwner();
        watch_.RemoveListener();
    }

    void EndOwner() {
        if (owner_) {
            const int before = changes_;
            // One that lost the clipboard already leaves no change behind.
            const bool owning = owner_->state() != QProcess::NotRunning;
            owner_->kill();
            owner_->waitForFinished(kWaitMs);
            owner_.reset();
            // Let the owner's departure reach this process before the next test starts.
            if (owning) {
                WaitForChange(before, [this] { return clipboard_.DeliveredOwner() == 0; });
            }
        }
    }

    // Waits for a change after the `before`th one that satisfies `done`.
    bool WaitForChange(int before, const std::function<bool()>& done) {
        for (int waited = 0; waited < kWaitMs; waited += 10) {
            if (changes_ > before && done()) {
                return true;
            }
            QTest::qWait(10);
        }
        return false;
    }

    QString File(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.File(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Starts `program` as the clipboard owner and waits until this process sees `type`.
    void Own(const QString& program, const QStringList& args, const QString& type,
             bool printsReady) {
        const int before = changes_;
        owner_ = std::make_unique<QProcess>();
        owner_->setStandardErrorFile(QProcess::nullDevice());  // xclip -quiet chatters
        owner_->start(program, args);
        ASSERT_TRUE(owner_->waitForStarted(kWaitMs)) << program.toStdString();
        if (printsReady) {
            ASSERT_TRUE(owner_->waitForReadyRead(kWaitMs));
            ASSERT_EQ(owner_->readLine().trimmed(), "ready");
        }
        // The reader delivers the copy once it has read it.
        if (!WaitForChange(before, [this] {
                return clipboard_.DeliveredOwner() != 0 && !clipboard_.DeliveredOurs();
            })) {
            FAIL() << "the copy of " << type.toStdString() << " never arrived";
        }
    }

    // `seenAs` is the format name Qt gives the target, when it differs.
    void OwnWithXclip(const QString& type, const QByteArray& bytes, QString seenAs = {}) {
        const QString file = File("offer.bin", bytes);
        Own("xclip", {"-quiet", "-selection", "clipboard", "-t", type, "-i", file},
            seenAs.isEmpty() ? type : seenAs, false);
    }

    // What another program gets when it asks this process's clipboard for `type`.
    QByteArray ReadBack(const QString& type) {
        QProcess reader;
        reader.start("xclip", {"-o", "-selection", "clipboard", "-t", type});
        if (!reader.waitForStarted(kWaitMs)) {
            ADD_FAILURE() << "xclip did not start";
            return {};
        }
        // This process must keep answering selection requests while xclip waits.
        QEventLoop loop;
        QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (reader.state() != QProcess::NotRunning) {
            reader.kill();
            reader.waitForFinished();
            ADD_FAILURE() << "xclip -o " << type.toStdString() << " did not finish";
        }
        return reader.readAllStandardOutput();
    }

    testsupport::TempDir dir_;
    std::unique_ptr<QProcess> owner_;
    platform::X11Clipboard clipboard_;
    platform::X11ClipboardWatch watch_{clipboard_};
    int changes_ = 0;
    std::function<void()> onChange_;
};

using platform::ClipFormat;

TEST_F(X11ClipboardTest, ReadsUtf8Text) {
    const QString text = QString::fromUtf8("Grüße aus Köln – 😀\nsecond line");
    const std::pair<QString, QString> offers[] = {
        {"text/plain;charset=utf-8", "text/plain;charset=utf-8"}, {"UTF8_STRING", "text/plain"}};
    for (const auto& [type, seenAs] : offers) {
        OwnWithXclip(type, text.toUtf8(), seenAs);
        EXPECT_TRUE(clipboard_.HasFormat(ClipFormat::Text)) << type.toStdString();
        EXPECT_EQ(clipboard_.ReadText(), text) << type.toStdString();
        EXPECT_FALSE(clipboard_.HasFormat(ClipFormat::RichText));
        EXPECT_FALSE(clipboard_.HasFormat(ClipFormat::Bitmap));
        EXPECT_FALSE(clipboard_.HasFormat(ClipFormat::DroppedFiles));
        EXPECT_FALSE(clipboard_.OwnedByUs());
        EXPECT_FALSE(clipboard_.MarkedSecret());
        EndOwner();
    }
}

TEST_F(X11ClipboardTest, ReadsRichTextFromEachOfItsTypes) {
    const QByteArray rtf = "{\\rtf1\\ansi {\\b bold} text\\par}";
    for (const QString& type : {QStringLiteral("text/rtf"), QStringLiteral("text/richtext"),
                                QStringLiteral("application/rtf")}) {
        OwnWithXclip(type, rtf);
        EXPECT_TRUE(clipboard_.HasFormat(ClipFormat::RichText)) << type.toStdString();
        EXPECT_EQ(clipboard_.ReadRichText(), rtf) << type.toStdString();
        EndOwner();
    }
}

TEST_F(X11ClipboardTest, FirefoxHtmlBecomesHtmlFormatWithItsSourceAddress) {
    // Firefox sends both the HTML and the page address as UTF-16LE without a mark.
    const QString html = QString::fromUtf8(
        "<meta http-equiv=\"content-type\" "
        "content=\"text/html; charset=utf-8\"><b>Grüße</b>");
    const QString html16 = File("html16", Utf16Le(html));
    const QString url16 = File("url16", Utf16Le("https://example.org/page?a=1&b=2"));
    Own(HW_CLIP_OWNER, {"text/html", html16, "text/x-moz-url-priv", url16}, "text/html", true);

    ASSERT_TRUE(clipboard_.HasFormat(ClipFormat::Html));
    const QByteArray block = clipboard_.ReadHtmlFormat();
    EXPECT_TRUE(block.startsWith("Version:0.9\r\n")) << block.toStdString();
    EXPECT_TRUE(block.contains("\r\nSourceURL:https://example.org/page?a=1&b=2\r\n"))
        << block.toStdString();
    const qsizetype start = HeaderNumber(block, "StartFragment");
    const qsizetype end = HeaderNumber(block, "EndFragment");
    EXPECT_EQ(block.mid(start, end - start), html.toUtf8());
    EXPECT_EQ(HeaderNumber(block, "EndHTML"), block.size());
    EXPECT_TRUE(block.mid(HeaderNumber(block, "StartHTML")).startsWith("<html>"));
}

TEST_F(X11ClipboardTest, ChromiumHtmlTakesTheFirstLineOfItsSourceAddress) {
    const QString html = "<meta charset='utf-8'><i>x</i>";
    const QString file = File("html8", html.toUtf8());
    const QString url = File("url8", "https://chromium.example/a\nsecond line\n");
    Own(HW_CLIP_OWNER, {"text/html", file, "chromium/x-source-url", url}, "text/html", true);
    const QByteArray block = clipboard_.ReadHtmlFormat();
    EXPECT_TRUE(block.contains("\r\nSourceURL:https://chromium.example/a\r\n"))
        << block.toStdString();
    EXPECT_FALSE(block.contains("second line"));
    const qsizetype start = HeaderNumber(block, "StartFragment");
    EXPECT_EQ(block.mid(start, HeaderNumber(block, "EndFragment") - start), html.toUtf8());
}

TEST_F(X11ClipboardTest, HtmlWithoutAddressHasAnEmptySourceLine) {
    OwnWithXclip("text/html", "<p>plain page</p>");
    const QByteArray block = clipboard_.ReadHtmlFormat();
    EXPECT_TRUE(block.contains("\r\nSourceURL:\r\n")) << block.toStdString();
    EXPECT_TRUE(block.contains("<!--StartFragment--><p>plain page</p><!--EndFragment-->"));
}

TEST_F(X11ClipboardTest, PngBecomesABitmap) {
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(3, 2, qRgb(200, 10, 30));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    // Read as the capture reads it: while the change is delivered.
    QImage read;
    onChange_ = [&] { read = clipboard_.ReadBitmap(); };
    OwnWithXclip("image/png", png);
    onChange_ = nullptr;
    ASSERT_TRUE(clipboard_.HasFormat(ClipFormat::Bitmap));
    ASSERT_EQ(read.size(), QSize(7, 5));
    EXPECT_EQ(read.pixel(3, 2), qRgb(200, 10, 30));
    EXPECT_EQ(read.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_FALSE(clipboard_.HasFormat(ClipFormat::Text));
    EXPECT_FALSE(clipboard_.HasFormat(ClipFormat::Metafile));
    // Once delivered, the decoded picture is not kept until the next copy.
    EXPECT_TRUE(clipboard_.ReadBitmap().isNull());
}

TEST_F(X11ClipboardTest, EachChangeHoldsTheContentOfItsOwnOwner) {
    // A picture is copied while the change of a text copy is still being handled: each change
    // keeps what its own owner offered. xclip answers every target, the text one too, with its
    // data, so reading the text's formats from the picture's owner would turn them into text.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString picture = File("later.png", Png(image));
    const QString text = File("earlier.txt", "earlier text");

    struct Seen {
        bool textOffered = false;
        QString text;
        bool bitmapOffered = false;
        QSize bitmap;
    };
    std::vector<Seen> seen;
    std::unique_ptr<QProcess> later;
    auto look = [&] {
        Seen s;
        s.textOffered = clipboard_.HasFormat(ClipFormat::Text);
        s.text = clipboard_.ReadText();
        s.bitmapOffered = clipboard_.HasFormat(ClipFormat::Bitmap);
        s.bitmap = clipboard_.ReadBitmap().size();
        return s;
    };
    onChange_ = [&] {
        if (clipboard_.DeliveredOwner() == 0) {
            return;  // the end of an earlier test's owner
        }
        if (!later) {
            seen.push_back(look());
            later = std::make_unique<QProcess>();
            later->setStandardErrorFile(QProcess::nullDevice());
            later->start("xclip",
                         {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", picture});
            // Without letting this process's events run: the notification is still going on.
            QElapsedTimer clock;
            clock.start();
            for (;;) {
                QProcess targets;
                targets.start("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
                targets.waitForFinished(kWaitMs);
                if (targets.readAllStandardOutput().contains("image/png")) {
                    break;
                }
                ASSERT_LT(clock.elapsed(), kWaitMs) << "the picture never took the clipboard";
            }
            seen.push_back(look());  // the same change, read again once the owner is gone
            return;
        }
        seen.push_back(look());
    };
    owner_ = std::make_unique<QProcess>();
    owner_->setStandardErrorFile(QProcess::nullDevice());
    owner_->start("xclip", {"-quiet", "-selection", "clipboard", "-i", text});
    for (int waited = 0; waited < kWaitMs && seen.size() < 3; waited += 10) {
        QTest::qWait(10);
    }
    onChange_ = nullptr;
    ASSERT_EQ(seen.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_TRUE(seen[i].textOffered) << i;
        EXPECT_EQ(seen[i].text, "earlier text") << i;
        EXPECT_FALSE(seen[i].bitmapOffered) << i;
        EXPECT_TRUE(seen[i].bitmap.isEmpty()) << i;
    }
    // The picture's own change reads the picture, and no text.
    EXPECT_FALSE(seen[2].textOffered);
    EXPECT_EQ(seen[2].text, QString());
    EXPECT_TRUE(seen[2].bitmapOffered);
    EXPECT_EQ(seen[2].bitmap, QSize(7, 5));
    later->kill();
    later->waitForFinished(kWaitMs);
}

TEST_F(X11ClipboardTest, EmfIsAMetafile) {
    const QByteArray emf("\x01\x00\x00\x00 fake enhanced metafile", 28);
    QByteArray read;
    onChange_ = [&] { read = clipboard_.ReadMetafile(); };
    OwnWithXclip("image/x-emf", emf);
    onChange_ = nullptr;
    EXPECT_TRUE(clipboard_.HasFormat(ClipFormat::Metafile));
    EXPECT_FALSE(clipboard_.HasFormat(ClipFormat::Bitmap));
    EXPECT_EQ(read, emf);
    EXPECT_TRUE(clipboard_.ReadMetafile().isEmpty());
}

TEST_F(X11ClipboardTest, UriListGivesLocalPathsOnly) {
    OwnWithXclip("text/uri-list",
                 "file:///tmp/a%20b.txt\r\nhttps://example.org/x\r\nfile:///home/u/%C3%BC\r\n");
    EXPECT_TRUE(clipboard_.HasFormat(ClipFormat::DroppedFiles));
    EXPECT_EQ(clipboard_.ReadDroppedFiles(),
              (QStringList{"/tmp/a b.txt", QString::fromUtf8("/home/u/ü")}));
}

TEST_F(X11ClipboardTest, FileCopyIsNotAlsoText) {
    OwnWithXclip("text/uri-list", "file:///tmp/one\r\nfile:///tmp/two\r\n");
    EXPECT_TRUE(clipboard_.HasFormat(ClipFormat::DroppedFiles));
    EXPECT_FALSE(clipboard_.HasFormat(ClipFormat::Text));
    EXPECT_EQ(clipboard_.ReadDroppedFiles(), (QStringList{"/tmp/one", "/tmp/two"}));
}

TEST_F(X11ClipboardTest, WebLinkListIsNoFileList) {
    OwnWithXclip("text/uri-list", "https://example.org/\r\n");
    EXPECT_FALSE(clipboard_.HasFormat(ClipFormat::DroppedFiles));
    EXPECT_TRUE(clipboard_.ReadDroppedFiles().isEmpty());
}

TEST_F(X11ClipboardTest, PasswordManagerHintMarksTheContentSecret) {
    OwnWithXclip("x-kde-passwordManagerHint", "secret\n");
    EXPECT_TRUE(clipboard_.MarkedSecret());
    EndOwner();
    OwnWithXclip("x-kde-passwordManagerHint", "public");
    EXPECT_FALSE(clipboard_.MarkedSecret());
}

TEST_F(X11ClipboardTest, WrittenTextAndRtfReadBackAndWeOwnTheClipboard) {
    platform::ClipboardWrite w;
    w.text = QString::fromUtf8("héllo wörld");
    w.rtf = QByteArray("{\\rtf1\\ansi h\\'e9llo\\par}");
    clipboard_.Write(w);
    EXPECT_TRUE(clipboard_.OwnedByUs());
    EXPECT_EQ(QString::fromUtf8(ReadBack("UTF8_STRING")), *w.text);
    EXPECT_EQ(QString::fromUtf8(ReadBack("text/plain")), *w.text);
    EXPECT_EQ(ReadBack("text/rtf"), *w.rtf);

    // Another program taking the clipboard ends our ownership.
    OwnWithXclip("text/plain", "theirs");
    EXPECT_FALSE(clipboard_.OwnedByUs());
}

TEST_F(X11ClipboardTest, WriteRetakesTheClipboardAfterOtherProgramsTookIt) {
    platform::ClipboardWrite first;
    first.text = QStringLiteral("mine 1");
    clipboard_.Write(first);
    ASSERT_TRUE(clipboard_.OwnedByUs());
    // Losing the clipboard tells Qt the time of the first claim; the second program's later
    // claim reaches us only as a change notice, so Qt's idea of the time stays behind it.
    OwnWithXclip("text/plain", "theirs 1");
    EXPECT_FALSE(clipboard_.OwnedByUs());
    OwnWithXclip("text/plain", "theirs 2");
    EXPECT_EQ(clipboard_.ReadText(), "theirs 2");

    platform::ClipboardWrite second;
    second.text = QStringLiteral("mine 2");
    clipboard_.Write(second);
    EXPECT_TRUE(clipboard_.OwnedByUs());
    EXPECT_EQ(ReadBack("UTF8_STRING"), "mine 2");
    // xclip leaves once it has lost the clipboard.
    EXPECT_TRUE(owner_->state() == QProcess::NotRunning || owner_->waitForFinished(kWaitMs));
}

TEST_F(X11ClipboardTest, WrittenPictureIsOfferedAsPngAndBmp) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(0, 128, 255));
    image.setPixel(1, 1, qRgb(9, 8, 7));
    platform::ClipboardWrite w;
    w.bitmap = image;
    clipboard_.Write(w);
    const QByteArray targets = ReadBack("TARGETS");
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("image/bmp")) << targets.toStdString();
    for (const char* type : {"image/png", "image/bmp"}) {
        const QImage back = QImage::fromData(ReadBack(type));
        ASSERT_EQ(back.size(), QSize(4, 3)) << type;
        EXPECT_EQ(back.pixel(1, 1), qRgb(9, 8, 7)) << type;
        EXPECT_EQ(back.pixel(3, 2), qRgb(0, 128, 255)) << type;
    }
}

TEST_F(X11ClipboardTest, WrittenMetafileAndFileList) {
    platform::ClipboardWrite w;
    w.emf = QByteArray("EMF bytes\0with zero", 19);
    w.files = QStringList{"/tmp/a b.txt", "/tmp/c"};
    clipboard_.Write(w);
    EXPECT_EQ(ReadBack("image/emf"), *w.emf);
    EXPECT_EQ(ReadBack("text/uri-list"), "file:///tmp/a%20b.txt\r\nfile:///tmp/c\r\n");
    EXPECT_EQ(ReadBack("x-special/gnome-copied-files"),
              "copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c");
}

}  // namespace
