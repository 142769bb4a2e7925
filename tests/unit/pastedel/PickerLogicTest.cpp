#include "PasteFixture.h"
#include "paste/PastePicker.h"
#include "paste/RecentClipsMenu.h"

using namespace pastetest;
using platform::TaskbarEdge;

namespace {

class PickerQueryTest : public PasteFixture {};

std::vector<QString> Names(const std::vector<TPickerRow>& rows) {
    std::vector<QString> names;
    for (const auto& r : rows)
        names.push_back(r.Name);
    return names;
}

TEST_F(PickerQueryTest, NewestTenWithAndWithoutTrash) {
    for (int i = 1; i <= 3; ++i)
        AddText(QStringLiteral("clip %1").arg(i));
    EXPECT_EQ(Names(PickerQuery(store, settings)),
              (std::vector<QString>{"clip 3", "clip 2", "clip 1"}));

    const qint64 trashed = AddText(QStringLiteral("deleted"), kTrash);
    for (int i = 4; i <= 25; ++i)
        AddText(QStringLiteral("clip %1").arg(i));
    store.Execute(QStringLiteral("UPDATE CLIPDATA SET ROWID = 1000 WHERE ROWID = ?"), {trashed});

    settings.ShowTrash = QString();
    auto rows = PickerQuery(store, settings);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front().Name, QStringLiteral("clip 25"));
    EXPECT_EQ(rows.back().Name, QStringLiteral("clip 16"));

    settings.ShowTrash = QStringLiteral("1");
    rows = PickerQuery(store, settings);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front().Name, QStringLiteral("deleted"));
    EXPECT_EQ(rows.front().RowId, 1000);
    EXPECT_EQ(rows.back().Name, QStringLiteral("clip 17"));
}

TEST_F(PickerQueryTest, EmptyStoreGivesNothing) {
    EXPECT_TRUE(PickerQuery(store, settings).empty());
    AddText(QStringLiteral("only in trash"), kTrash);
    EXPECT_TRUE(PickerQuery(store, settings).empty());
}

TEST(PickerPlacement, ClampsClearOfTheTaskbar) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize size(187, 76);
    struct Case {
        const char* name;
        QPoint at;
        TaskbarEdge edge;
        QRect taskbar;
        QPoint expected;
    };
    const Case cases[] = {
        {"room to spare", {300, 400}, TaskbarEdge::Bottom, {0, 984, 1280, 40}, {300, 400}},
        {"caret just above a bottom taskbar",
         {300, 960},
         TaskbarEdge::Bottom,
         {0, 984, 1280, 40},
         {300, 908}},
        {"bottom-right corner", {1250, 1000}, TaskbarEdge::Bottom, {0, 984, 1280, 40}, {1093, 908}},
        {"right taskbar", {1200, 200}, TaskbarEdge::Right, {1220, 0, 60, 1024}, {1033, 200}},
        {"right taskbar, low caret",
         {1200, 1000},
         TaskbarEdge::Right,
         {1220, 0, 60, 1024},
         {1033, 948}},
        {"top taskbar", {50, 10}, TaskbarEdge::Top, {0, 0, 1280, 30}, {50, 30}},
        {"left taskbar", {5, 500}, TaskbarEdge::Left, {0, 0, 48, 1024}, {48, 500}},
        {"no taskbar", {1279, 1023}, TaskbarEdge::None, {}, {1093, 948}},
        {"off the top-left of the screen",
         {-40, -40},
         TaskbarEdge::Bottom,
         {0, 984, 1280, 40},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PickerPlacement(c.at, size, screen, c.edge, c.taskbar), c.expected);
    }
    // A second screen to the right keeps its own origin.
    EXPECT_EQ(PickerPlacement({2500, 1000}, size, QRect(1280, 0, 1280, 1024), TaskbarEdge::Bottom,
                              QRect(1280, 984, 1280, 40)),
              QPoint(2373, 908));
}

class RecentClipsTest : public PasteFixture {};

TEST_F(RecentClipsTest, NewestClipsInColumnsOfTwentyOne) {
    for (int i = 1; i <= 55; ++i)
        AddText(QStringLiteral("clip %1 ").arg(i) + QString(100, QLatin1Char('x')));

    const auto clips = RecentClips(store, 50);
    ASSERT_EQ(clips.size(), 50u);
    EXPECT_TRUE(clips.front().Caption.startsWith(QStringLiteral("clip 55 ")));
    EXPECT_TRUE(clips.back().Caption.startsWith(QStringLiteral("clip 6 ")));
    EXPECT_EQ(clips.front().Caption.size(), 70);
    for (std::size_t i = 1; i < clips.size(); ++i)
        EXPECT_GT(clips[i - 1].RowId, clips[i].RowId);

    const auto columns = RecentClipsColumns(clips);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].size(), 21u);
    EXPECT_EQ(columns[1].size(), 21u);
    EXPECT_EQ(columns[2].size(), 8u);
    EXPECT_EQ(columns[1].front().RowId, clips[21].RowId);

    EXPECT_EQ(RecentClips(store, 10).size(), 10u);
    EXPECT_TRUE(RecentClips(store, 0).empty());
    EXPECT_TRUE(RecentClipsColumns({}).empty());
}

TEST(DoubleClick, SettingChoosesPropertiesOrCopy) {
    for (const auto& [setting, expected] :
         {std::pair{1, "properties"}, {2, "copy"}, {0, "properties"}, {7, "properties"}}) {
        QString ran;
        lstDetailsDblClickAction(
            setting, [&] { ran = QStringLiteral("properties"); },
            [&] { ran = QStringLiteral("copy"); });
        EXPECT_EQ(ran, QString::fromLatin1(expected)) << setting;
    }
}

}  // namespace
