#pragma once
// The main window as the category tree sees it: a clip list filled from the real store, and a
// record of everything the tree asked for.
#include <QHash>
#include <QList>
#include <QPair>

#include "store/ClipStore.h"
#include "ui/CategoryTree.h"

class FakeTreeHost : public ICategoryTreeHost {
  public:
    explicit FakeTreeHost(TClipStore& store) : store_(store) {}

    void LoadClipList(qint64 categoryId) override {
        loads << categoryId;
        TQueryCursor c = store_.Query(
            QStringLiteral("SELECT COUNT(*) FROM CLIPDATA WHERE CatID = ?"), {categoryId});
        rows = c.Step() ? int(c.ColumnInt64(0)) : 0;
        statusDuringLoad = panels.value(1);
    }
    int ClipCount() const override { return rows; }
    void ShowFirstClip() override { ++showFirst; }
    void ClearClipList() override {
        ++clears;
        rows = 0;
    }
    void ResetViewer() override { ++resets; }
    void CommitEditor() override { ++commits; }
    void CreateWelcomeClip(qint64 defaultCategoryId) override { welcome << defaultCategoryId; }
    QString StatusPanel(int panel) const override { return panels.value(panel); }
    void SetStatusPanel(int panel, const QString& text) override { panels[panel] = text; }
    bool IsClosing() const override { return closing; }
    QList<qint64> SelectedClipIds() const override { return selectedClips; }
    void MoveClip(qint64 categoryId, qint64 clipId) override {
        moves << qMakePair(categoryId, clipId);
    }
    void MoveClipsToCategory(const QList<qint64>& clipIds, qint64 categoryId) override {
        drops << qMakePair(clipIds, categoryId);
    }
    void ClipsDeleted() override { ++clipsDeleted; }

    // What the tree did.
    QList<qint64> loads;
    QList<qint64> welcome;
    QList<QPair<qint64, qint64>> moves;
    QList<QPair<QList<qint64>, qint64>> drops;
    QString statusDuringLoad;
    int rows = 0;
    int showFirst = 0;
    int clears = 0;
    int resets = 0;
    int commits = 0;
    int clipsDeleted = 0;

    // What the test sets.
    QHash<int, QString> panels;
    bool closing = false;
    QList<qint64> selectedClips;

  private:
    TClipStore& store_;
};
