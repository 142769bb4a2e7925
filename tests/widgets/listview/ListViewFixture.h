#pragma once
// A real database file with clips stored through TClips, the list and the viewer on it, and a
// host that records what the panes asked of the window.
#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <memory>

#include "platform/fake/FakePlatform.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "support/TestSupport.h"
#include "ui/ClipList.h"
#include "ui/ClipViewer.h"

class TRecordingHost : public IClipListHost, public IClipViewerHost {
  public:
    TClipViewer* viewer = nullptr;
    QStringList calls;
    QString status;
    bool silenced = false;
    bool urlOnSelect = false;
    QList<qint64> copied;
    QStringList launched;

    void lstDetailsClick() override {
        calls << QStringLiteral("click");
        if (viewer) {
            viewer->lstDetailsClick();
        }
    }
    void DeleteSelectedClips() override { calls << QStringLiteral("delete"); }
    void OpenClipProperties() override { calls << QStringLiteral("properties"); }
    void CopySelectedClip() override { calls << QStringLiteral("copy"); }
    void SetListStatus(const QString& text) override { status = text; }
    bool ListEventsSilenced() const override { return silenced; }

    void CopyClip(qint64 clipId) override { copied << clipId; }
    void CopyPicture(const TImageCache&) override { calls << QStringLiteral("copyPicture"); }
    void LaunchURL(const QString& address) override { launched << address; }
    bool URLOnSelect() const override { return urlOnSelect; }
    void OpenClipURL(const QString& address) override { launched << address; }
    void FullPane() override { calls << QStringLiteral("fullPane"); }
    bool FirstActivationOver() const override { return true; }
    void SaveTreeState() override { calls << QStringLiteral("saveTree"); }
    void RestoreReformatBackup() override { calls << QStringLiteral("restoreBackup"); }
};

class ListViewFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        category = AddCategory(QStringLiteral("Work"));
        other = AddCategory(QStringLiteral("Other"));
        clips.SetClock([this] { return clock.addSecs(++tick * 60); });
        list = std::make_unique<TClipList>(store, platform.shell, host);
        list->resize(600, 300);
        viewer = std::make_unique<TClipViewer>(clips, *list, host);
        viewer->resize(410, 400);
        host.viewer = viewer.get();
    }

    qint64 AddCategory(const QString& name) {
        store.Execute(QStringLiteral(
                          "INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (?, ?, ?)"),
                      {qint64(0), name, QStringLiteral("N00000")});
        return store.LastInsertRowId(TConnection::Statement);
    }

    qint64 AddText(const QString& text, qint64 cat, const QString& url = {},
                   const QString& type = cliptype::kText) {
        editCache.SetPlainText(text);
        return clips
            .AddClip(text, QString::number(text.size()), false, {}, cat, url, type,
                     QStringLiteral("editor"))
            .ClipId;
    }

    qint64 AddBitmap(const QSize& size, qint64 cat) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        imageCache.SetBitmap(image);
        return clips
            .AddClip(QStringLiteral("picture"), QStringLiteral("100"), false, {}, cat, {},
                     cliptype::kBitmap, QStringLiteral("paint"))
            .ClipId;
    }

    QStringList Column(int column) const {
        QStringList out;
        for (int r = 0; r < list->RowCount(); ++r) {
            out << list->Model().index(r, column).data().toString();
        }
        return out;
    }

    testsupport::TempDir dir;
    platform::FakePlatform platform;
    TClipStore store;
    TEditCache editCache;
    TImageCache imageCache;
    TClips clips{store, editCache, imageCache};
    QDateTime clock{QDate(2025, 3, 1), QTime(9, 0, 0)};
    int tick = 0;
    qint64 category = 0;
    qint64 other = 0;
    TRecordingHost host;
    std::unique_ptr<TClipList> list;
    std::unique_ptr<TClipViewer> viewer;
};
