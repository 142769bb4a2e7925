#pragma once
// The tray's "Copy Clip ..." menu of the newest clips, and the list's double-click choice.

#include <QString>
#include <functional>
#include <vector>

class QMenu;
class TClipStore;

struct TRecentClip {
    qint64 RowId = 0;
    QString Caption;  // the first 70 characters of the clip's name
};

constexpr int kRecentClipsPerColumn = 21;
constexpr int kRecentClipCaptionLength = 70;

// The newest `numClips` clips of all categories, newest first.
std::vector<TRecentClip> RecentClips(TClipStore& store, int numClips);

// The clips split into menu columns of kRecentClipsPerColumn.
std::vector<std::vector<TRecentClip>> RecentClipsColumns(const std::vector<TRecentClip>& clips);

// Empties `menu` and fills it with the clips; choosing one calls `copy` with its ROWID as
// decimal text. More than one column's worth is laid out side by side.
void FillRecentClipsMenu(QMenu& menu, const std::vector<TRecentClip>& clips,
                         const std::function<void(const QString&)>& copy);

// The clip list's double-click by the setting DblClick: 2 copies, anything else opens the
// clip's properties.
void lstDetailsDblClickAction(int dblClick, const std::function<void()>& openProperties,
                              const std::function<void()>& copy);
