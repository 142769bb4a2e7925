#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>

#include "platform/fake/FakePlatform.h"
#include "support/TestSupport.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"

namespace {

// The window as the program builds it: its clipboard watch calls capture from the event loop.
class CaptureReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QDir(dir.Path()).mkpath("program");
        QDir(dir.Path()).mkpath("appdata");
        platform.shell.programFolder = dir.File("program");
        platform.shell.appData = dir.File("appdata");
        SetErrorReportSink([this](const QString& text) { boxes << text; });
        w = std::make_unique<TfrmMain>(platform, TStartupOptions{"hoardwell", {}});
        w->FormCreate();
        ASSERT_TRUE(w->CreationComplete());
    }
    void TearDown() override {
        w.reset();
        SetErrorReportSink({});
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

    testsupport::TempDir dir;
    platform::FakePlatform platform;
    QStringList boxes;
    std::unique_ptr<TfrmMain> w;
};

TEST_F(CaptureReportTest, AFailedCaptureIsShownInTheStatusBarAndCaptureGoesOn) {
    const QStringList before = Names();
    w->Store().Execute("DROP TABLE BLOBS");
    Copy("copied while the store fails");
    EXPECT_EQ(w->CopiesMade(), 1);
    EXPECT_TRUE(w->StatusPanelText(0).contains("could not store the copy: no such table: BLOBS"))
        << w->StatusPanelText(0).toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();  // no box for each copy
    EXPECT_EQ(Names(), before);

    w->Store().Execute(TClipStore::SchemaStatements()[2]);
    Copy("copied while the store fails");
    EXPECT_EQ(Names(), before + QStringList{"copied while the store fails"});
    EXPECT_EQ(w->StatusPanelText(0), "Press F1 for Help");
}

}  // namespace
