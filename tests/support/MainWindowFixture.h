#pragma once
// A main window on the fake desktop, with its own program and data folders; error boxes are
// collected in `errors` instead of shown.

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <memory>

#include "platform/fake/FakePlatform.h"
#include "store/Clips.h"
#include "store/ImageCache.h"
#include "support/TestSupport.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"

class TMainWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        QDir(dir.Path()).mkpath("program");
        QDir(dir.Path()).mkpath("appdata");
        platform.shell.programFolder = dir.File("program");
        platform.shell.appData = dir.File("appdata");
        SetErrorReportSink([this](const QString& text) { errors << text; });
    }
    void TearDown() override { SetErrorReportSink({}); }

    // A window that went through the start-up sequence (complete or not).
    std::unique_ptr<TfrmMain> Start() {
        auto w = std::make_unique<TfrmMain>(platform, TStartupOptions{"hoardwell", {}});
        w->FormCreate();
        return w;
    }

    static qint64 DefaultCategory(TfrmMain& w) {
        return w.Store().GetSetting("DefCat40").toLongLong();
    }

    // A text clip with its payload, stored the way capture stores one.
    static qint64 AddStoredClip(TfrmMain& w, const QString& name, const QString& text,
                                qint64 category) {
        TImageCache images;
        TClips clips(w.Store(), w.EditCache(), images);
        w.EditCache().SetPlainMode(true);
        w.EditCache().SetPlainText(text);
        return clips
            .AddClip(name, QString::number(text.size()), false, {}, category, {}, "Text", "editor")
            .ClipId;
    }

    testsupport::TempDir dir;
    platform::FakePlatform platform;
    QStringList errors;
};
