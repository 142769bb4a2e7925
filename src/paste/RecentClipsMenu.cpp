#include "paste/RecentClipsMenu.h"

#include <QGridLayout>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <QWidgetAction>

#include "store/ClipStore.h"

std::vector<TRecentClip> RecentClips(TClipStore& store, int numClips) {
    std::vector<TRecentClip> clips;
    if (numClips <= 0)
        return clips;
    TQueryCursor cursor =
        store.Query(QStringLiteral("SELECT Name, ROWID FROM CLIPDATA ORDER BY ROWID DESC LIMIT ?"),
                    {qint64(numClips)});
    while (cursor.Step())
        clips.push_back(
            {cursor.ColumnInt64(1), cursor.ColumnText(0).left(kRecentClipCaptionLength)});
    return clips;
}

std::vector<std::vector<TRecentClip>> RecentClipsColumns(const std::vector<TRecentClip>& clips) {
    std::vector<std::vector<TRecentClip>> columns;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (i % kRecentClipsPerColumn == 0)
            columns.emplace_back();
        columns.back().push_back(clips[i]);
    }
    return columns;
}

void FillRecentClipsMenu(QMenu& menu, const std::vector<TRecentClip>& clips,
                         const std::function<void(const QString&)>& copy) {
    menu.clear();
    const auto columns = RecentClipsColumns(clips);
    if (columns.size() <= 1) {
        for (const TRecentClip& clip : clips) {
            QAction* item = menu.addAction(clip.Caption);
            item->setData(clip.RowId);
            const QString id = QString::number(clip.RowId);
            QObject::connect(item, &QAction::triggered, &menu, [copy, id] { copy(id); });
        }
        return;
    }
    // QMenu knows no column breaks: several columns go into one grid of flat buttons.
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    auto* action = new QWidgetAction(&menu);
    for (int col = 0; col < int(columns.size()); ++col) {
        for (int row = 0; row < int(columns[col].size()); ++row) {
            const TRecentClip& clip = columns[col][row];
            auto* button = new QToolButton(grid);
            button->setText(clip.Caption);
            button->setAutoRaise(true);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setProperty("rowId", clip.RowId);
            const QString id = QString::number(clip.RowId);
            QObject::connect(button, &QToolButton::clicked, &menu, [&menu, copy, id] {
                menu.close();
                copy(id);
            });
            layout->addWidget(button, row, col);
        }
    }
    action->setDefaultWidget(grid);
    menu.addAction(action);
}

void lstDetailsDblClickAction(int dblClick, const std::function<void()>& openProperties,
                              const std::function<void()>& copy) {
    if (dblClick == 2)
        copy();
    else
        openProperties();
}
