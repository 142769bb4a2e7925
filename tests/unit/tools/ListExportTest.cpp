#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "support/TestSupport.h"
#include "tools/ListExport.h"

namespace {

using tools::TExportList;
using tools::TExportResult;

TExportList EmptyList() {
    TExportList list;
    const QStringList captions = {"Name", "Size", "Date", "Window", "Type", "URL", "Hotkey", ""};
    const int widths[] = {200, 50, 75, 100, 50, 200, 50, 0};
    for (int i = 0; i < 8; ++i) {
        list.Columns.push_back({captions.at(i), widths[i], Qt::AlignLeft});
    }
    return list;
}

TExportList TwoRows() {
    TExportList list = EmptyList();
    list.Rows.push_back(
        {QStringLiteral("x<b>y</b>"),
         {"12", "03/05/2024 14:05:09", "Editor\tWin", "Text", "mailto:me@example.com", "", "5"},
         3});
    list.Rows.push_back({QStringLiteral("a < b"),
                         {"7", "03/05/2024 14:06:00", "Line1<BR>Line2", "RTF",
                          "https://example.com/p?q=1&r=2", "CTRL-ALT-A", "9"},
                         1});
    return list;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

tools::THtmlOptions Options() {
    tools::THtmlOptions o;
    o.HeaderColour = QColor(0x12, 0xAB, 0xCD);
    return o;
}

TEST(ListExport, FilesMatchExpectedBytes) {
    testsupport::TempDir dir;
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("out.txt"), QStringLiteral("tools/list.txt")},
        {QStringLiteral("OUT.CSV"), QStringLiteral("tools/list.csv")},
        {QStringLiteral("out.htm"), QStringLiteral("tools/list.htm")},
        {QStringLiteral("out.Html"), QStringLiteral("tools/list.htm")},
    };
    for (const auto& [name, fixture] : cases) {
        const QString path = dir.File(name);
        ASSERT_EQ(tools::ExportList(path, TwoRows(), Options()), TExportResult::Written)
            << name.toStdString();
        EXPECT_EQ(ReadAll(path), ReadAll(testsupport::FixturePath(fixture))) << name.toStdString();
    }
}

TEST(ListExport, EmptyListWritesOnlyTheListFile) {
    testsupport::TempDir dir;
    EXPECT_EQ(tools::ExportList(dir.File("e.txt"), EmptyList(), Options()), TExportResult::Written);
    EXPECT_EQ(ReadAll(dir.File("e.txt")),
              ReadAll(testsupport::FixturePath(QStringLiteral("tools/empty-list.txt"))));
    for (const char* name : {"e.csv", "e.htm"}) {
        EXPECT_EQ(tools::ExportList(dir.File(name), EmptyList(), Options()),
                  TExportResult::NothingToWrite);
        EXPECT_FALSE(QFileInfo::exists(dir.File(name))) << name;
    }
}

TEST(ListExport, OtherExtensionWritesNothing) {
    testsupport::TempDir dir;
    EXPECT_EQ(tools::ExportList(dir.File("e.doc"), TwoRows(), Options()),
              TExportResult::UnknownExtension);
    EXPECT_EQ(tools::ExportList(dir.File("noext"), TwoRows(), Options()),
              TExportResult::UnknownExtension);
    EXPECT_FALSE(QFileInfo::exists(dir.File("e.doc")));
}

TEST(ListExport, UncreatableFileGivesTheMessage) {
    testsupport::TempDir dir;
    const QString path = dir.File("no/such/folder/out.csv");
    QString error;
    EXPECT_EQ(tools::ExportList(path, TwoRows(), Options(), &error), TExportResult::CannotCreate);
    EXPECT_EQ(error, QStringLiteral("Cannot create file ") + path);
}

TEST(ListExport, MarkRemoval) {
    const std::pair<QString, QString> cases[] = {
        {"x<b>y</b>", "xy"},
        {"a < b", "a < b"},
        {"a<br>b<Hr>c", "a\r\nb\r\nc"},
        {"keep<z>secret</z>this", "keepthis"},
        {"keep<Z>secret</Z>this<i>!</i>", "keepthis!"},
        // An unclosed mark leaves the rest as it is.
        {"<i>a</i><z>open <b>b</b>", "a<z>open <b>b</b>"},
        {"<b>a</b><Z>x</Z><Z>open <z>q</z> <b>b</b>", "a<Z>open  <b>b</b>"},
        {"one<b>two<three", "onetwo<three"},
        {"<>", ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(tools::RemoveListMarks(input), expected) << input.toStdString();
    }
}

TEST(ListExport, HtmlCellForms) {
    TExportList list = EmptyList();
    list.Rows.push_back(
        {QString(), {"{\\rtf1\\ansi rich}", "ftp://h/x</b>", "see http://a.b", "", "", "", ""}, 0});
    tools::THtmlOptions o = Options();
    const QString html = QString::fromLocal8Bit(*tools::HtmlBytes(list, o));
    EXPECT_TRUE(html.contains(QStringLiteral("<td nowrap><br></td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td nowrap>rich</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td nowrap>ftp://h/x&lt;/b&gt;</td>")));
    EXPECT_TRUE(
        html.contains(QStringLiteral("<td nowrap><A HREF=\"see http://a.b\">a.b</A></td>")));
    o.DisableURLs = true;
    const QString plain = QString::fromLocal8Bit(*tools::HtmlBytes(list, o));
    EXPECT_TRUE(plain.contains(QStringLiteral("<td nowrap>see http://a.b</td>")));
    EXPECT_FALSE(plain.contains(QStringLiteral("HREF")));
}

TEST(ListExport, HeaderAlignment) {
    TExportList list = EmptyList();
    list.Columns[1].Alignment = Qt::AlignRight;
    list.Columns[2].Alignment = Qt::AlignHCenter;
    list.Rows.push_back({"n", {"1", "d", "", "", "", "", ""}, 0});
    const QString html = QString::fromLocal8Bit(*tools::HtmlBytes(list, Options()));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<td nowrap align=\"right\" BGCOLOR=\"#12ABCD\"><B>Size</B></td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td nowrap align=\"right\">1</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td nowrap align=\"center\">d</td>")));
}

}  // namespace
