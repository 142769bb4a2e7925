#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include "dialogs/MessageBox.h"
#include "rtf/Rtf.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"
#include "support/TestSupport.h"
#include "tools/ClipTools.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TFakeHost : public tools::IToolsHost {
  public:
    QWidget* DialogParent() override { return nullptr; }
    QTextEdit& EditView() override { return editor; }
    void ShowClipTab() override { ++clipTab; }
    QString AskSaveFileName(const QString& filter) override {
        filters << filter;
        return saveName;
    }
    std::vector<tools::TMergeSource> SelectedClips() override { return selected; }
    qint64 CurrentCategoryId() override { return 2; }
    void ClipAdded(const TAddClipResult& r) override { added.push_back(r); }
    bool ImagePaneVisible() override { return imagePane; }
    bool EditorVisible() override { return !imagePane; }
    const TImageCache& ShownPicture() override { return picture; }
    tools::TExportList ListForExport() override { return list; }
    QColor ActiveBorderColour() override { return Qt::black; }
    QString ChosenFilter() override { return chosenFilter; }

    QTextEdit editor;
    QString chosenFilter;
    int clipTab = 0;
    QString saveName;
    QStringList filters;
    std::vector<tools::TMergeSource> selected;
    std::vector<TAddClipResult> added;
    bool imagePane = false;
    TImageCache picture;
    tools::TExportList list;
};

class ClipToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        edit.SetPlainMode(false);
        settings.DefFont = QStringLiteral("Courier New");
        settings.DefSize = 12;
    }
    tools::TMergeSource AddText(const QString& text) {
        edit.SetPlainText(text);
        return {clips.AddClip(text, "1", false, {}, 2, {}, cliptype::kText, "w").ClipId,
                cliptype::kText};
    }

    testsupport::TempDir dir;
    TClipStore store;
    TEditCache edit;
    TImageCache images;
    TClips clips{store, edit, images};
    TSettings settings;
    TFakeHost host;
    tools::TClipTools tools{host, clips, edit, settings, dir.Path()};
    hwui::TScriptedMessages messages;
};

TEST_F(ClipToolsTest, MergeToClipMakesOneNewTextClip) {
    host.selected = {AddText("A"), AddText("B"), AddText("C")};
    tools.MergeToClip();
    ASSERT_EQ(host.added.size(), 1u);
    const TClipRecord& clip = host.added.front().Clip;
    EXPECT_EQ(clip.Name, QStringLiteral("Merged Clip"));
    EXPECT_EQ(clip.Size, 9);  // "\r\nA\r\nB\r\nC"
    EXPECT_EQ(clip.Type, QStringLiteral("Text"));
    EXPECT_EQ(clip.Window, QStringLiteral("Hoardwell"));
    EXPECT_EQ(clip.CatID, 2);
    EXPECT_EQ(rtf::PlainText(clips.ReadPayload(clip.Id)), QStringLiteral("\r\nA\r\nB\r\nC"));
    EXPECT_EQ(host.clipTab, 1);
    EXPECT_TRUE(host.filters.isEmpty());
}

TEST_F(ClipToolsTest, NothingSelectedOrDialogCancelledDoesNothing) {
    tools.MergeToClip();
    tools.MergeToFile();
    EXPECT_TRUE(host.added.empty());
    EXPECT_TRUE(host.filters.isEmpty());
    host.selected = {AddText("A")};
    host.saveName.clear();
    tools.MergeToFile();
    tools.ExportCategoryList();
    tools.SaveAs();
    EXPECT_EQ(host.filters.size(), 3);
    EXPECT_TRUE(QDir(dir.Path()).entryList({"*.txt", "*.rtf", "*.csv"}).isEmpty());
    EXPECT_TRUE(messages.Shown().isEmpty());
}

TEST_F(ClipToolsTest, MergeToFileAndSaveAsWriteByExtension) {
    host.selected = {AddText("A"), AddText("B")};
    host.saveName = dir.File("merged.txt");
    tools.MergeToFile();
    EXPECT_EQ(host.filters.last(), tools::kTextFilter);
    EXPECT_EQ(ReadAll(host.saveName), QByteArray("\r\nA\r\nB\r\n"));
    host.saveName = dir.File("merged.rtf");
    tools.MergeToFile();
    EXPECT_TRUE(ReadAll(host.saveName).contains("Courier New"));

    host.editor.setPlainText(QStringLiteral("edited, not yet stored"));
    host.saveName = dir.File("shown.txt");
    tools.SaveAs();
    EXPECT_EQ(ReadAll(host.saveName), QByteArray("edited, not yet stored\r\n"));

    host.imagePane = true;
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    host.picture.SetBitmap(image);
    host.saveName = dir.File("pic.png");
    tools.SaveAs();
    EXPECT_EQ(host.filters.last(), tools::kPictureFilter);
    EXPECT_EQ(ReadAll(host.saveName), host.picture.ToBmp());
}

TEST(SaveFileName, TakesTheChosenFiltersExtensionWhenItHasNone) {
    const struct {
        const char* name;
        const char* filter;
        const char* result;
    } cases[] = {
        {"/d/list", "CSV File (*.csv)", "/d/list.csv"},
        {"/d/list.", "HTML File (*.htm)", "/d/list.htm"},
        {"/d/list.txt", "CSV File (*.csv)", "/d/list.txt"},
        {"/d/list.doc", "CSV File (*.csv)", "/d/list.doc"},
        {"/d/list", "All Files (*.*)", "/d/list"},
        {"/d/list", "", "/d/list"},
        {"/d.x/pic", "JPEG (*.jpg)", "/d.x/pic.jpg"},
        {"", "Text File (*.txt)", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            tools::WithFilterExtension(QString::fromUtf8(c.name), QString::fromUtf8(c.filter)),
            QString::fromUtf8(c.result))
            << c.name << " " << c.filter;
    }
}

TEST_F(ClipToolsTest, ExportCompletesTheNameOrSaysWhyNothingWasWritten) {
    host.list.Rows.push_back({"n", {"1", "", "", "", "", "", "3"}, 0});
    host.saveName = dir.File("list");
    host.chosenFilter = QStringLiteral("CSV File (*.csv)");
    tools.ExportCategoryList();
    EXPECT_FALSE(ReadAll(dir.File("list.csv")).isEmpty());
    EXPECT_TRUE(messages.Shown().isEmpty());

    // All Files with a name the export cannot read a format from: nothing, and a reason.
    host.saveName = dir.File("other.doc");
    host.chosenFilter = QStringLiteral("All Files (*.*)");
    tools.ExportCategoryList();
    EXPECT_FALSE(QFileInfo::exists(host.saveName));
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown().front().kind, hwui::Kind::Error);
    EXPECT_TRUE(messages.Shown().front().text.contains(".csv"));

    // An empty list writes no delimited file, and says so.
    messages.Clear();
    host.list.Rows.clear();
    host.saveName = dir.File("empty.csv");
    tools.ExportCategoryList();
    EXPECT_FALSE(QFileInfo::exists(host.saveName));
    EXPECT_EQ(messages.Shown().size(), 1);

    // Save As takes the picture filter's extension too: a JPEG.
    messages.Clear();
    host.imagePane = true;
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    host.picture.SetBitmap(image);
    host.saveName = dir.File("pic");
    host.chosenFilter = QStringLiteral("JPEG (*.jpg)");
    tools.SaveAs();
    EXPECT_TRUE(ReadAll(dir.File("pic.jpg")).startsWith("\xFF\xD8"));
    EXPECT_TRUE(messages.Shown().isEmpty());
}

TEST_F(ClipToolsTest, FileErrorsAreReported) {
    host.editor.setPlainText(QStringLiteral("x"));
    host.saveName = dir.File("missing/shown.txt");
    tools.SaveAs();
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown().front().kind, hwui::Kind::Error);

    messages.Clear();
    host.list.Rows.push_back({"n", {"1", "", "", "", "", "", "3"}, 0});
    host.saveName = dir.File("missing/list.htm");
    tools.ExportCategoryList();
    EXPECT_EQ(host.filters.last(), tools::kExportFilter);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Cannot create file ") + host.saveName});
}

TEST_F(ClipToolsTest, Undo1RestoresReformatOnlyUntilTheNextEdit) {
    host.editor.setPlainText(QStringLiteral("a   b\n c"));
    QTextCursor first(host.editor.document());
    first.setPosition(1, QTextCursor::KeepAnchor);
    QTextCharFormat heavy;
    heavy.setFontWeight(QFont::Bold);
    first.mergeCharFormat(heavy);
    tools.ReformatClip();
    EXPECT_EQ(host.editor.toPlainText(), QStringLiteral("a b c"));
    EXPECT_TRUE(tools.ReformatBackupFlag());
    EXPECT_TRUE(QFileInfo::exists(dir.File("bak.tmp")));
    ASSERT_TRUE(tools.Undo1());
    EXPECT_EQ(host.editor.toPlainText(), QStringLiteral("a   b\n c"));
    QTextCursor bold(host.editor.document());
    bold.setPosition(1);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(QFileInfo::exists(dir.File("bak.tmp")));

    tools.ReformatClip();
    host.editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&host.editor, QStringLiteral("!"));
    EXPECT_FALSE(tools.ReformatBackupFlag());
    EXPECT_FALSE(tools.Undo1());
    EXPECT_EQ(host.editor.toPlainText(), QStringLiteral("a b c!"));
    tools.RemoveBackup();
    EXPECT_FALSE(QFileInfo::exists(dir.File("bak.tmp")));
}

TEST_F(ClipToolsTest, CaseCommandsShowTheClipTab) {
    host.editor.setPlainText(QStringLiteral("mc-donald"));
    tools.ChangeCase(tools::TCaseConversion::Mixed);
    EXPECT_EQ(host.editor.toPlainText(), QStringLiteral("Mc-Donald"));
    EXPECT_EQ(host.clipTab, 1);
}

}  // namespace
