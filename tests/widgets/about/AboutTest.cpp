#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "ui/AboutDialog.h"
#include "ui/Icons.h"
#include "ui/ToolbarIcons.h"

namespace {

// ---- Pictures ----------------------------------------------------------------------------------

struct TNamedIcon {
    const char* name;
    QIcon icon;
};

std::vector<TNamedIcon> AllPictures() {
    const char* names[] = {"NewClip",     "SaveAs",     "Print",      "Email",
                           "Delete",      "Copy",       "Find",       "Font",
                           "NewCategory", "Properties", "Filters",    "EmptyTrash",
                           "LaunchURL",   "Reformat",   "SpellCheck", "Help"};
    std::vector<TNamedIcon> all;
    for (int i = 0; i <= int(TToolbarIcon::Help); ++i) {
        all.push_back({names[i], ToolbarIcon(TToolbarIcon(i))});
    }
    all.push_back({"Application", ApplicationIcon()});
    return all;
}

QImage Render(const QIcon& icon, int size, qreal dpr = 1.0, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(size, size), dpr, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 128;
        }
    }
    return count;
}

// Pixels that a viewer would see as different, not rounding noise.
int VisiblyDifferentPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))),
                               qMax(qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))));
            count += d > 48;
        }
    }
    return count;
}

TEST(ToolbarIcons, AreDrawnAtEverySizeAndPixelRatio) {
    for (const TNamedIcon& entry : AllPictures()) {
        ASSERT_FALSE(entry.icon.isNull()) << entry.name;
        for (int size : {16, 24, 48}) {
            const QImage plain = Render(entry.icon, size);
            ASSERT_EQ(plain.size(), QSize(size, size)) << entry.name;
            EXPECT_GT(OpaquePixels(plain), size * size / 8) << entry.name << " at " << size;
            // At ratio 2 the picture is drawn with twice the pixels, not scaled up.
            const QImage sharp = Render(entry.icon, size, 2.0);
            ASSERT_EQ(sharp.size(), QSize(2 * size, 2 * size)) << entry.name;
            EXPECT_GT(VisiblyDifferentPixels(sharp, plain.scaled(2 * size, 2 * size)), 0)
                << entry.name << " at " << size;
        }
    }
}

TEST(ToolbarIcons, EveryPictureIsItsOwn) {
    const std::vector<TNamedIcon> all = AllPictures();
    for (int size : {16, 24}) {
        std::vector<QImage> images;
        for (const TNamedIcon& entry : all) {
            images.push_back(Render(entry.icon, size));
        }
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t j = i + 1; j < all.size(); ++j) {
                EXPECT_GT(VisiblyDifferentPixels(images[i], images[j]), size * size / 10)
                    << all[i].name << " and " << all[j].name << " look alike at " << size;
            }
        }
    }
}

TEST(ToolbarIcons, DisabledFormIsFadedGrey) {
    for (const TNamedIcon& entry : AllPictures()) {
        const QImage normal = Render(entry.icon, 24);
        const QImage disabled = Render(entry.icon, 24, 1.0, QIcon::Disabled);
        ASSERT_EQ(disabled.size(), normal.size()) << entry.name;
        EXPECT_GT(VisiblyDifferentPixels(normal, disabled), 24) << entry.name;
        int coloured = 0;
        int moreOpaque = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QRgb d = disabled.pixel(x, y);
                if (qAlpha(d) > 0 &&
                    (qAbs(qRed(d) - qGreen(d)) > 2 || qAbs(qGreen(d) - qBlue(d)) > 2)) {
                    ++coloured;
                }
                moreOpaque += qAlpha(d) > qAlpha(normal.pixel(x, y));
            }
        }
        EXPECT_EQ(coloured, 0) << entry.name;
        EXPECT_EQ(moreOpaque, 0) << entry.name;
    }
}

TEST(ToolbarIcons, PaintingIntoAWidgetMatchesThePixmap) {
    // Toolbars paint the icon straight onto their surface rather than asking for a pixmap.
    const QIcon icon = ToolbarIcon(TToolbarIcon::Find);
    QImage painted(QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
        QPainter p(&painted);
        icon.paint(&p, QRect(0, 0, 24, 24));
    }
    EXPECT_EQ(
        VisiblyDifferentPixels(painted.convertToFormat(QImage::Format_ARGB32), Render(icon, 24)),
        0);
}

TEST(ClipPictures, FiveDistinctPictures) {
    const icons::TClipPicture kinds[] = {icons::TClipPicture::Bitmap, icons::TClipPicture::Text,
                                         icons::TClipPicture::TextWithAddress,
                                         icons::TClipPicture::DropFiles,
                                         icons::TClipPicture::Metafile};
    std::vector<QImage> images;
    for (icons::TClipPicture kind : kinds) {
        images.push_back(Render(icons::ClipPictureIcon(kind), 32));
        EXPECT_GT(OpaquePixels(images.back()), 32 * 32 / 8) << int(kind);
    }
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j) {
            EXPECT_GT(VisiblyDifferentPixels(images[i], images[j]), 8) << i << " and " << j;
        }
    }
}

// ---- About box ---------------------------------------------------------------------------------

TAboutInfo SampleInfo() {
    TAboutInfo info;
    info.version = QStringLiteral("4.0.0");
    info.copiesMade = 7;
    info.residentBytes = 52428800 + 524288;  // 50.5 MiB
    info.dataDir = QStringLiteral("/home/someone/.local/share/Hoardwell");
    return info;
}

TEST(AboutBox, ShowsVersionCreditsAndSystemInformation) {
    TfrmAbout about(SampleInfo());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Hoardwell"));
    EXPECT_FALSE(about.windowIcon().isNull());

    const QStringList lines = about.SystemInfoLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of Copies Made : 7")))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Memory in Use : 50.5 MiB")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Data Folder : /home/someone/.local/share/Hoardwell")));
    EXPECT_TRUE(lines.filter(QStringLiteral("Browser")).isEmpty());

    // What the lines say is what the panel shows.
    auto* panel = about.findChild<QLabel*>(QStringLiteral("lblSystem"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text().split(QLatin1Char('\n')), lines);

    auto* version = about.findChild<QLabel*>(QStringLiteral("lblVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Version 4.0.0"));
    auto* credits = about.findChild<QLabel*>(QStringLiteral("lblCredits"));
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->text().startsWith(QStringLiteral("Hoardwell, a clipboard manager")));
    for (const QString& part :
         {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
          QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion()),
          QStringLiteral("PCRE2 "), QStringLiteral("Hunspell"), QStringLiteral("libcurl "),
          QStringLiteral("libsodium ")}) {
        EXPECT_TRUE(credits->text().contains(part)) << part.toStdString();
    }
    auto* picture = about.findChild<QLabel*>(QStringLiteral("imgIcon"));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
}

TEST(AboutBox, OptionalAndUnknownFacts) {
    TAboutInfo info = SampleInfo();
    info.copiesMade = 0;
    info.residentBytes = -1;
    info.browserVersion = QStringLiteral("Chrome/108.0.5359.220");
    info.dataDir.clear();
    TfrmAbout about(info);
    const QStringList lines = about.SystemInfoLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of Copies Made : 0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Memory in Use : unknown")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Browser Version : Chrome/108.0.5359.220")));
    EXPECT_TRUE(lines.filter(QStringLiteral("Data Folder")).isEmpty());
}

TEST(AboutBox, OkAndEscapeClose) {
    {
        TfrmAbout about(SampleInfo());
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        QTest::keyClick(&about, Qt::Key_Escape);
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Rejected);
    }
    {
        TfrmAbout about(SampleInfo());
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        auto* ok = about.findChild<QPushButton*>(QStringLiteral("btnOK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_TRUE(ok->isDefault());
        // Enter presses the default button.
        QTest::keyClick(&about, Qt::Key_Return);
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }
}

// ---- Resident memory ---------------------------------------------------------------------------

TEST(ResidentMemory, OfThisProcess) {
    const qint64 bytes = ResidentMemoryBytes();
    EXPECT_GT(bytes, 1024 * 1024);  // a running Qt program holds more than a megabyte
    EXPECT_EQ(bytes % 1024, 0);
}

TEST(ResidentMemory, ReadFromStatusText) {
    const struct {
        const char* status;
        qint64 expected;
    } cases[] = {
        {"Name:\thw\nVmPeak:\t  900 kB\nVmRSS:\t   12345 kB\nRssAnon:\t 1 kB\n", 12345 * 1024LL},
        {"VmRSS:\t0 kB", 0},
        {"Name:\thw\nVmHWM:\t  12 kB\n", -1},  // no resident line (a kernel thread)
        {"VmRSS:\t 12 MB\n", -1},              // a unit it does not know
        {"VmRSS:\t twelve kB\n", -1},
        {"VmRSS:\n", -1},
        {"XVmRSS:\t 5 kB\n", -1},  // only a line that starts with the name
        {"", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResidentBytesFromStatus(QByteArray(c.status)), c.expected) << c.status;
    }
}

}  // namespace
