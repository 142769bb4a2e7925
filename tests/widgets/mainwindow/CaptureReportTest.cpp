#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include "platform/fake/FakePlatform.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"

namespace {

// The window as the program builds it: its clipboard watch calls capture from the event loop.
class CaptureReportTest : public TMainWindowFixture {
  protected:
    void SetUp() override {
        TMainWindowFixture::SetUp();
        w = Start();
        ASSERT_TRUE(w->CreationComplete());
    }
    void TearDown() override {
        w.reset();
        TMainWindowFixture::TearDown();
    }

    void Copy(const QString& text) {
        platform::ClipboardWrite c;
        c.text = text;
        platform.clipboard.content = c;
        platform.clipboard.ownedByUs = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { platform.watch.Change(); },
            Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }
    QStringList Names() {
        QStringList names;
        TQueryCursor c = w->Store().Query("SELECT Name FROM CLIPDATA ORDER BY ROWID");
        while (c.Step()) {
            names << c.ColumnText(0);
        }
        return names;
    }

    std::unique_ptr<TfrmMain> w;
};

TEST_F(CaptureReportTest, AFailedCaptureIsShownInTheStatusBarAndCaptureGoesOn) {
    const QStringList before = Names();
    w->Store().Execute("DROP TABLE BLOBS");
    Copy("copied while the store fails");
    EXPECT_EQ(w->CopiesMade(), 1);
    EXPECT_TRUE(w->StatusPanelText(0).contains("could not store the copy: no such table: BLOBS"))
        << w->StatusPanelText(0).toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();  // no box for each copy
    EXPECT_EQ(Names(), before);

    w->Store().Execute(TClipStore::SchemaStatements()[2]);
    Copy("copied while the store fails");
    EXPECT_EQ(Names(), before + QStringList{"copied while the store fails"});
    EXPECT_EQ(w->StatusPanelText(0), "Press F1 for Help");
}

// Launch URL on Select follows each new clip once, not once per way the row gets shown.
TEST_F(CaptureReportTest, ANewClipsAddressIsOpenedOnceOnSelect) {
    w->Tree().SelectDefaultCategory();
    ASSERT_GT(w->List().RowCount(), 0);
    w->Command("mnuURLOnSelect")->setChecked(true);
    Copy("http://example.test/first page");
    Copy("plain words");
    Copy("https://example.test/second");
    EXPECT_EQ(platform.shell.opened.join(" ").toStdString(),
              "http://example.test/first https://example.test/second");
}

// Launch URL brings the built-in browser into sight; on Select it follows out of sight.
TEST_F(CaptureReportTest, LaunchUrlShowsTheBuiltInBrowserTab) {
    if (!w->BrowserAvailable()) {
        GTEST_SKIP() << "built without a page engine";
    }
    w->Store().PutSetting("URLLaunch", "1");  // the internal browser
    w.reset();
    w = Start();
    ASSERT_TRUE(w->Settings().URLLaunchBrowser);
    w->show();
    w->Tree().SelectDefaultCategory();
    Copy("http://127.0.0.1:9/launched");
    w->List().SelectRow(0);
    w->Viewer().lstDetailsClick();
    ASSERT_EQ(w->Viewer().ActiveTab(), int(TClipViewer::kClipTab));

    w->Command("mnuLaunchURL")->trigger();
    EXPECT_EQ(w->Viewer().ActiveTab(), int(TClipViewer::kWebTab));
    EXPECT_TRUE(w->Viewer().BrowserShown());
    EXPECT_TRUE(platform.shell.opened.isEmpty()) << platform.shell.opened.join(" ").toStdString();
}

TEST_F(CaptureReportTest, APictureCapturedWhileHiddenIsLetGoAndLoadedAgainWhenShown) {
    // Shown once, so that the default category is listed, then hidden to the tray.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->hide();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    platform::ClipboardWrite c;
    c.bitmap = image;
    platform.clipboard.content = c;
    platform.clipboard.ownedByUs = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { platform.watch.Change(); }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names().contains("Image 64 x 48"); }, 5000));
    ASSERT_EQ(w->Viewer().Picture().Bitmap().size(), QSize(64, 48)) << "the new clip is shown";

    // Nobody sees the viewer: its decoded copy goes once things are quiet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Viewer().Picture().IsEmpty(); }, 5000));
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Viewer().Picture().IsEmpty(); }, 5000));
    EXPECT_EQ(w->Viewer().Picture().Bitmap().size(), QSize(64, 48));
    // While the window is shown the picture stays.
    QTest::qWait(1500);
    EXPECT_FALSE(w->Viewer().Picture().IsEmpty());
}

}  // namespace
