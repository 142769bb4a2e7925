// The viewer on a real database: showing text, rich text and pictures, writing edits and
// comments back, tabs, picture modes, links in the editor, clipboard commands, spell checking.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include "ListViewFixture.h"
#include "dialogs/MessageBox.h"
#include "rtf/Rtf.h"
#include "ui/EditorToolbar.h"
#include "ui/ErrorReport.h"
#include "ui/FontNames.h"
#include "ui/SpellCheck.h"

namespace {

// A page that can be told to be loading.
class TBusyPane : public IBrowserPane {
  public:
    bool busy = false;
    QWidget* PaneWidget() override { return &page; }
    bool Busy() const override { return busy; }
    void CopySelection() override {}
    void LoadHTMLIntoBrowser(const QString&) override {}
    QWidget page;
};

class ClipViewerTest : public ListViewFixture {
  protected:
    TBusyPane browser;

    void Show(int row) {
        list->SelectRow(row);
        viewer->lstDetailsClick();
    }
    QString StoredText(qint64 id) { return rtf::PlainText(clips.ReadPayload(id)); }
    // Replaces all of a pane's text as a user who selects it all and types would.
    static void Retype(QTextEdit& pane, const QString& text) {
        pane.selectAll();
        pane.textCursor().insertText(text);
    }
    static void Retype(QPlainTextEdit& pane, const QString& text) {
        pane.selectAll();
        pane.textCursor().insertText(text);
    }
    // Types after the editor's text, as a user who clicked there would.
    void TypeInEditor(const QString& keys) {
        viewer->EditView->moveCursor(QTextCursor::End);
        QTest::keyClicks(viewer->EditView, keys);
    }
};

TEST_F(ClipViewerTest, ShowsTextRichTextAndPictures) {
    editCache.SetPlainMode(false);
    editCache.LoadRtf(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain \\b bold\\b0}"));
    const qint64 rich = clips
                            .AddClip(QStringLiteral("rich"), QStringLiteral("10"), false, {},
                                     category, {}, cliptype::kRtf, QStringLiteral("w"))
                            .ClipId;
    editCache.SetPlainMode(true);
    AddBitmap(QSize(30, 20), category);
    AddText(QStringLiteral("just text"), category);
    list->LoadClipList(category, false);
    viewer->show();

    Show(0);
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("just text"));
    EXPECT_FALSE(viewer->EditView->isHidden());
    EXPECT_TRUE(viewer->ImageView->isHidden());
    EXPECT_FALSE(viewer->EditBar->isHidden());
    EXPECT_TRUE(viewer->TextClipLoaded());

    Show(1);
    EXPECT_TRUE(viewer->EditView->isHidden());
    EXPECT_FALSE(viewer->ImageView->isHidden());
    EXPECT_TRUE(viewer->EditBar->isHidden());
    EXPECT_EQ(viewer->ImageViewer->size(), QSize(30, 20));  // actual size
    EXPECT_FALSE(viewer->TextClipLoaded());

    Show(2);
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("plain bold"));
    QTextCursor c(viewer->EditView->document());
    c.setPosition(8);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(list->SelectedClipId(), rich);
}

// A picture just stored is shown as it was copied, not read back and decoded again; the offer
// is for that clip and that showing only.
TEST_F(ClipViewerTest, AnOfferedPictureIsShownAsCopiedAndOnlyForItsClip) {
    const qint64 first = AddBitmap(QSize(30, 20), category);
    imageCache.SetBitmap(QImage());
    QImage copied(40, 10, QImage::Format_RGB32);
    copied.fill(Qt::blue);
    imageCache.SetBitmap(copied);
    const TAddClipResult second =
        clips.AddClip(QStringLiteral("picture"), QStringLiteral("100"), false, {}, category, {},
                      cliptype::kBitmap, QStringLiteral("paint"));
    EXPECT_EQ(second.Picture.cacheKey(), copied.cacheKey());
    list->LoadClipList(category, false);
    viewer->show();
    const int secondRow = list->Model().RowOfClip(second.ClipId);
    const int firstRow = list->Model().RowOfClip(first);

    viewer->OfferPicture(second.ClipId, second.Picture);
    Show(secondRow);
    EXPECT_EQ(viewer->Picture().Bitmap().cacheKey(), copied.cacheKey());
    EXPECT_EQ(viewer->ImageViewer->size(), QSize(40, 10));

    // Offered for one clip, another shown: that one comes from the store.
    viewer->OfferPicture(second.ClipId, second.Picture);
    Show(firstRow);
    EXPECT_EQ(viewer->ImageViewer->size(), QSize(30, 20));

    // Used or passed over, the offer is gone: the next showing reads the stored picture.
    Show(secondRow);
    EXPECT_NE(viewer->Picture().Bitmap().cacheKey(), copied.cacheKey());
    EXPECT_EQ(viewer->Picture().Bitmap().pixel(0, 0), copied.pixel(0, 0));
    EXPECT_EQ(viewer->ImageViewer->size(), QSize(40, 10));
}

TEST_F(ClipViewerTest, ViewerStatesFollowTheShownClip) {
    AddBitmap(QSize(3, 3), category);
    AddText(QStringLiteral("t"), category, QStringLiteral("http://a.b"));
    list->LoadClipList(category, false);
    QSignalSpy spy(viewer.get(), &TClipViewer::CommandStatesChanged);
    TCommandStates merged;
    auto collect = [&] {
        for (const QList<QVariant>& args : spy) {
            const TCommandStates s = args.at(0).value<TCommandStates>();
            for (auto it = s.begin(); it != s.end(); ++it) {
                merged.insert(it.key(), it.value());
            }
        }
        spy.clear();
    };
    Show(0);
    collect();
    EXPECT_TRUE(merged.value(QStringLiteral("mnuLaunchURL")));
    EXPECT_TRUE(merged.value(QStringLiteral("tbReformat")));
    EXPECT_TRUE(merged.value(QStringLiteral("mnuPaste")));
    EXPECT_TRUE(merged.value(QStringLiteral("mnuProp")));
    Show(1);
    collect();
    EXPECT_FALSE(merged.value(QStringLiteral("mnuLaunchURL")));
    EXPECT_FALSE(merged.value(QStringLiteral("tbReformat")));
    EXPECT_FALSE(merged.value(QStringLiteral("mnuPaste")));
    EXPECT_FALSE(merged.value(QStringLiteral("tbFont")));
    EXPECT_FALSE(merged.value(QStringLiteral("SpellcheckClip1")));
}

TEST_F(ClipViewerTest, LeavingTheEditorReplacesThePayload) {
    const qint64 id = AddText(QStringLiteral("before"), category);
    list->LoadClipList(category, false);
    Show(0);
    Retype(*viewer->EditView, QStringLiteral("after the edit"));
    viewer->EditViewExit();
    EXPECT_EQ(StoredText(id), QStringLiteral("after the edit"));
    EXPECT_EQ(clips.ReadClip(id)->Size, clips.ReadPayload(id).size());
    EXPECT_FALSE(viewer->EditorHasFocus());
}

TEST_F(ClipViewerTest, DropFilesBecomesTextOnlyWhenALineNoLongerNamesAFile) {
    const QString file = dir.File(QStringLiteral("exists.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const qint64 id = AddText(file, category, {}, cliptype::kDropFiles);
    list->LoadClipList(category, false);
    Show(0);
    viewer->EditViewExit();  // unchanged: stays a file list
    EXPECT_EQ(clips.ReadClip(id)->Type, cliptype::kDropFiles);
    EXPECT_EQ(ClipIconFor(list->Model().Row(0).Type, {}), kDropFilesIcon);

    Retype(*viewer->EditView, file + QStringLiteral("\n/no/such/file"));
    viewer->EditViewExit();
    EXPECT_EQ(clips.ReadClip(id)->Type, cliptype::kText);
    EXPECT_EQ(list->Model().Row(0).Type, cliptype::kText);
    EXPECT_EQ(ClipIconFor(list->Model().Row(0).Type, {}), kTextIcon);
}

TEST_F(ClipViewerTest, LeavingTheEditorNeverWritesOverAPicture) {
    AddBitmap(QSize(5, 5), category);
    const qint64 text = AddText(QStringLiteral("words"), category);
    list->LoadClipList(category, false);
    Show(0);
    const qint64 picture = list->Model().Row(1).Id;
    const QByteArray bmp = clips.ReadPayload(picture);
    Show(1);
    // On the Comments tab the picture pane is hidden too.
    viewer->SetActiveTab(TClipViewer::kCommentsTab);
    viewer->tc1Change(false);
    viewer->EditViewExit();
    EXPECT_EQ(clips.ReadPayload(picture), bmp);
    EXPECT_EQ(StoredText(text), QStringLiteral("words"));
}

TEST_F(ClipViewerTest, CommentsTabStaysWhileMovingAndNotesAreSaved) {
    const qint64 a = AddText(QStringLiteral("a"), category);
    const qint64 b = AddText(QStringLiteral("b"), category);
    clips.SetClipNotes(a, QStringLiteral("note of a"));
    list->LoadClipList(category, false);
    Show(0);
    viewer->tc1->setCurrentIndex(TClipViewer::kCommentsTab);
    viewer->tc1Change(true);
    EXPECT_FALSE(viewer->memoComments->isHidden());
    EXPECT_TRUE(viewer->EditView->isHidden());
    EXPECT_TRUE(viewer->EditBar->isHidden());

    Show(1);
    EXPECT_EQ(viewer->ActiveTab(), int(TClipViewer::kCommentsTab));
    EXPECT_EQ(viewer->memoComments->toPlainText(), QStringLiteral("note of a"));
    Retype(*viewer->memoComments, QStringLiteral("changed"));
    viewer->memoCommentsExit();
    EXPECT_EQ(clips.ReadClip(a)->Notes, QStringLiteral("changed"));
    EXPECT_EQ(clips.ReadClip(b)->Notes, QString());

    viewer->ToggleClipComments();
    EXPECT_EQ(viewer->ActiveTab(), int(TClipViewer::kClipTab));
    EXPECT_FALSE(viewer->EditView->isHidden());
}

TEST_F(ClipViewerTest, PictureModesPlaceThePicture) {
    AddBitmap(QSize(1000, 500), category);
    list->LoadClipList(category, false);
    viewer->show();
    Show(0);
    const QSize pane = viewer->ImageView->viewport()->size();

    viewer->SetImageScale(1);
    EXPECT_EQ(viewer->ImageViewer->geometry(), FitImageToPane(QSize(1000, 500), pane));
    EXPECT_LT(viewer->ImageViewer->width(), 1000);

    viewer->SetImageScale(0);
    EXPECT_EQ(viewer->ImageViewer->size(), QSize(1000, 500));

    viewer->SetImageScale(2);
    QApplication::processEvents();
    EXPECT_EQ(viewer->ImageViewer->size(), viewer->ImageView->viewport()->size());
}

TEST_F(ClipViewerTest, UnreadablePictureKeepsThePreviousOne) {
    AddBitmap(QSize(12, 7), category);
    const qint64 broken = AddBitmap(QSize(3, 3), category);
    store.Execute(QStringLiteral("UPDATE BLOBS SET ITEM = ? WHERE ClipID = ?"),
                  {QByteArray("not a bitmap"), broken});
    list->LoadClipList(category, false);
    Show(1);
    EXPECT_EQ(viewer->Picture().PictureSize(), QSize(12, 7));
    Show(0);
    EXPECT_EQ(viewer->Picture().PictureSize(), QSize(12, 7));
    EXPECT_EQ(viewer->ImageViewer->size(), QSize(12, 7));
}

TEST_F(ClipViewerTest, HandShowsOnlyOverTheAddress) {
    AddText(QStringLiteral("word http://example.com/a more"), category);
    list->LoadClipList(category, false);
    viewer->show();
    Show(0);
    TEditView* e = viewer->EditView;
    auto centreOf = [e](int pos) {
        QTextCursor c(e->document());
        c.setPosition(pos);
        const QRect left = e->cursorRect(c);
        c.setPosition(pos + 1);
        const QRect right = e->cursorRect(c);
        return QPoint((left.x() + right.x()) / 2, left.center().y());
    };
    EXPECT_TRUE(e->LinkAt(centreOf(1)).isEmpty());  // "word"
    EXPECT_TRUE(e->LinkAt(centreOf(4)).isEmpty());  // the blank before
    EXPECT_EQ(e->LinkAt(centreOf(5)), QStringLiteral("http://example.com/a"));
    EXPECT_EQ(e->LinkAt(centreOf(24)), QStringLiteral("http://example.com/a"));
    EXPECT_TRUE(e->LinkAt(centreOf(25)).isEmpty());  // the blank after
    EXPECT_TRUE(e->LinkAt(centreOf(27)).isEmpty());

    QTest::mouseMove(e->viewport(), centreOf(10));
    QMouseEvent move(QEvent::MouseMove, QPointF(centreOf(10)), QPointF(centreOf(10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &move);
    ASSERT_TRUE(e->HandShown());
    QTest::mousePress(e->viewport(), Qt::LeftButton, {}, centreOf(10));
    EXPECT_EQ(host.launched, QStringList{QStringLiteral("http://example.com/a")});
}

TEST_F(ClipViewerTest, ClipboardCommandsWithoutTheEditorFocusWorkOnTheClip) {
    const qint64 id = AddText(QStringLiteral("x"), category);
    list->LoadClipList(category, false);
    Show(0);
    viewer->mnuCopyClick();
    EXPECT_EQ(host.copied, QList<qint64>{id});
    host.calls.clear();
    viewer->mnuCutClick();
    EXPECT_EQ(host.copied, (QList<qint64>{id, id}));
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("delete")});
}

TEST_F(ClipViewerTest, UndoUsesTheReformatBackupUntilTheTextChanges) {
    AddText(QStringLiteral("x"), category);
    list->LoadClipList(category, false);
    Show(0);
    viewer->SetReformatBackup(true);
    viewer->Undo1Click();
    EXPECT_EQ(host.calls.count(QStringLiteral("restoreBackup")), 1);
    EXPECT_FALSE(viewer->ReformatBackup());

    viewer->SetReformatBackup(true);
    viewer->EditView->insertPlainText(QStringLiteral("typed"));
    EXPECT_FALSE(viewer->ReformatBackup());
    viewer->Undo1Click();
    EXPECT_EQ(host.calls.count(QStringLiteral("restoreBackup")), 1);
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("x"));
}

// Three clips, the middle one shown, then the list's selection moves without the viewer
// showing the newly selected clip: leaving the panes writes to the shown clip alone.
TEST_F(ClipViewerTest, EditsGoToTheShownClipWhateverTheListSelects) {
    struct TCase {
        const char* name;
        std::function<void()> moveSelection;
    };
    const TCase cases[] = {
        {"Select All", [this] { list->SelectAllRows(); }},
        {"a click ignored while the browser loads",
         [this] {
             browser.busy = true;
             list->SelectRow(0);
             viewer->lstDetailsClick();
         }},
    };
    viewer->SetBrowserPane(&browser);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        browser.busy = false;
        const qint64 cat = AddCategory(QString::fromLatin1(c.name));
        const qint64 oldest = AddText(QStringLiteral("oldest"), cat);
        const qint64 shown = AddText(QStringLiteral("middle"), cat);
        const qint64 newest = AddText(QStringLiteral("newest"), cat);
        list->LoadClipList(cat, false);
        Show(1);
        ASSERT_EQ(viewer->LoadedClipId(), shown);
        const QByteArray oldestBytes = clips.ReadPayload(oldest);
        const QByteArray newestBytes = clips.ReadPayload(newest);

        TypeInEditor(QStringLiteral(" typed"));
        QTest::keyClicks(viewer->memoComments, QStringLiteral("my note"));
        c.moveSelection();
        ASSERT_NE(list->SelectedClipId(), shown);
        viewer->EditViewExit();
        viewer->memoCommentsExit();

        EXPECT_EQ(StoredText(shown), QStringLiteral("middle typed"));
        EXPECT_EQ(clips.ReadClip(shown)->Notes, QStringLiteral("my note"));
        EXPECT_EQ(clips.ReadPayload(newest), newestBytes);
        EXPECT_EQ(clips.ReadPayload(oldest), oldestBytes);
        EXPECT_EQ(clips.ReadClip(newest)->Notes, QString());
        EXPECT_EQ(clips.ReadClip(oldest)->Notes, QString());
    }
}

TEST_F(ClipViewerTest, AnUntouchedClipIsNeverRewritten) {
    // Live spelling colours words without changing the text; that is no edit either, also
    // when the checker is replaced (as the Options dialog does) and colours the text anew.
    TSpellChecker checker(kDefaultAffPath, kDefaultDicPath, dir.File(kPersonalWordsFile));
    viewer->SetSpellChecker(&checker);
    viewer->SetLiveSpelling(true);
    const qint64 a = AddText(QStringLiteral("recieve this"), category);
    AddText(QStringLiteral("other"), category);
    clips.SetClipNotes(a, QStringLiteral("note"));
    list->LoadClipList(category, false);
    auto payloadRows = [this] {
        TQueryCursor c = store.Query(QStringLiteral("SELECT COUNT(*), MAX(ROWID) FROM BLOBS"), {});
        EXPECT_TRUE(c.Step());
        return std::pair(c.ColumnInt64(0), c.ColumnInt64(1));
    };
    const auto before = payloadRows();
    Show(1);
    QApplication::processEvents();
    viewer->SetSpellChecker(nullptr);
    viewer->SetSpellChecker(&checker);
    QApplication::processEvents();
    viewer->EditViewExit();
    viewer->memoCommentsExit();
    Show(0);
    viewer->Save1Click();
    viewer->ResetViewer();
    EXPECT_EQ(payloadRows(), before);
    EXPECT_EQ(clips.ReadClip(a)->Notes, QStringLiteral("note"));

    // A change of formatting alone is an edit, and is written once.
    Show(1);
    QTextCursor all(viewer->EditView->document());
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    all.mergeCharFormat(bold);
    viewer->EditViewExit();
    viewer->EditViewExit();
    EXPECT_EQ(payloadRows().first, before.first);
    EXPECT_EQ(payloadRows().second, before.second + 1);
    QTextDocument stored;
    rtf::Read(clips.ReadPayload(a), stored);
    QTextCursor first(&stored);
    first.setPosition(1);
    EXPECT_EQ(first.charFormat().fontWeight(), QFont::Bold);
}

// Every way of putting something else into the panes writes the typed text back first.
TEST_F(ClipViewerTest, ReloadingOrEmptyingThePanesKeepsTypedText) {
    struct TCase {
        const char* name;
        std::function<void()> replace;
    };
    const TCase cases[] = {
        {"File > Save", [this] { viewer->Save1Click(); }},
        {"a click on the active Clip tab",
         [this] {
             QTest::mouseClick(viewer->tc1, Qt::LeftButton, {},
                               viewer->tc1->tabRect(TClipViewer::kClipTab).center());
         }},
        {"another clip shown", [this] { Show(0); }},
        {"the viewer emptied", [this] { viewer->ResetViewer(); }},
    };
    viewer->show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 cat = AddCategory(QString::fromLatin1(c.name));
        const qint64 edited = AddText(QStringLiteral("old"), cat);
        AddText(QStringLiteral("top"), cat);
        list->LoadClipList(cat, false);
        Show(1);
        TypeInEditor(QStringLiteral(" unsaved"));
        QTest::keyClicks(viewer->memoComments, QStringLiteral("unsaved note"));
        ASSERT_EQ(viewer->ActiveTab(), int(TClipViewer::kClipTab));
        c.replace();
        EXPECT_EQ(StoredText(edited), QStringLiteral("old unsaved"));
        EXPECT_EQ(clips.ReadClip(edited)->Notes, QStringLiteral("unsaved note"));
    }
}

TEST_F(ClipViewerTest, Save1ShowsTheTopClipFromTheStore) {
    AddText(QStringLiteral("old"), category);
    AddText(QStringLiteral("top"), category);
    list->LoadClipList(category, false);
    Show(1);
    viewer->Save1Click();
    EXPECT_TRUE(host.calls.contains(QStringLiteral("saveTree")));
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("top"));
    EXPECT_EQ(list->SelectedRows(), (QList<int>{0, 1}));
}

TEST_F(ClipViewerTest, AClipDeletedMeanwhileStaysDeleted) {
    const qint64 gone = AddText(QStringLiteral("doomed"), category);
    list->LoadClipList(category, false);
    Show(0);
    TypeInEditor(QStringLiteral(" typed"));
    QTest::keyClicks(viewer->memoComments, QStringLiteral("note"));
    clips.DeleteClipForever(gone);
    QStringList errors;
    SetErrorReportSink([&](const QString& text) { errors << text; });
    viewer->EditViewExit();
    viewer->memoCommentsExit();
    viewer->ResetViewer();
    SetErrorReportSink({});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    EXPECT_FALSE(clips.ReadClip(gone));
    TQueryCursor c = store.Query(QStringLiteral("SELECT COUNT(*) FROM BLOBS"), {});
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.ColumnInt64(0), 0);
}

TEST_F(ClipViewerTest, AFailedWriteKeepsTheTextOnScreen) {
    AddText(QStringLiteral("other"), category);
    const qint64 edited = AddText(QStringLiteral("mine"), category);
    list->LoadClipList(category, false);
    Show(0);
    TypeInEditor(QStringLiteral(" typed"));
    // The store refuses new payloads as a full disk would.
    store.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON BLOBS "
                                 "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END"),
                  {});
    QStringList errors;
    SetErrorReportSink([&](const QString& text) { errors << text; });
    Show(1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(viewer->LoadedClipId(), edited);
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("mine typed"));
    EXPECT_EQ(StoredText(edited), QStringLiteral("mine"));

    store.Execute(QStringLiteral("DROP TRIGGER refuse"), {});
    list->SetLastShownIndex(-1);
    Show(1);
    SetErrorReportSink({});
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(StoredText(edited), QStringLiteral("mine typed"));
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("other"));
}

TEST_F(ClipViewerTest, WithNoClipShownNothingCanBeTypedIntoThePanes) {
    AddText(QStringLiteral("a"), category);
    list->LoadClipList(category, false);
    Show(0);
    EXPECT_FALSE(viewer->EditView->isReadOnly());
    EXPECT_FALSE(viewer->memoComments->isReadOnly());
    viewer->ResetViewer();
    QTest::keyClicks(viewer->EditView, QStringLiteral("lost"));
    EXPECT_TRUE(viewer->EditView->toPlainText().isEmpty());
    EXPECT_TRUE(viewer->memoComments->isReadOnly());
    EXPECT_FALSE(viewer->LoadedClipId());
}

TEST_F(ClipViewerTest, ToolbarFollowsAndSetsTheSelection) {
    AddText(QStringLiteral("alpha beta"), category);
    list->LoadClipList(category, false);
    Show(0);
    TEditorToolbar* bar = viewer->EditBar;
    QTextCursor c(viewer->EditView->document());
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    viewer->EditView->setTextCursor(c);
    EXPECT_TRUE(bar->CopyButton->isEnabled());
    EXPECT_TRUE(bar->CutButton->isEnabled());
    bar->BoldButton->trigger();
    bar->CentreAlign->trigger();
    EXPECT_EQ(viewer->EditView->textCursor().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(
        viewer->EditView->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
        Qt::AlignHCenter);
    // Italic added later keeps the bold.
    bar->ItalicButton->trigger();
    EXPECT_EQ(viewer->EditView->textCursor().charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(viewer->EditView->textCursor().charFormat().fontItalic());

    c.setPosition(7);
    viewer->EditView->setTextCursor(c);
    EXPECT_FALSE(bar->BoldButton->isChecked());
    EXPECT_FALSE(bar->CopyButton->isEnabled());
    EXPECT_TRUE(bar->CentreAlign->isChecked());
    bar->FontSize->setValue(20);
    EXPECT_EQ(viewer->EditView->currentCharFormat().fontPointSize(), 20);
}

TEST(FontNames, FoundryTagsGoAndEachFamilyIsListedOnce) {
    EXPECT_EQ(FontFamilyNames({"C059 [UKWN]", "C059 [urw]", "DejaVu Sans", "abc", "Mono [x] y"}),
              QStringList({"abc", "C059", "DejaVu Sans", "Mono [x] y"}));
    QTextEdit editor;
    TEditorToolbar bar(editor);
    ASSERT_GT(bar.FontName->count(), 0);
    for (int i = 0; i < bar.FontName->count(); ++i) {
        EXPECT_FALSE(bar.FontName->itemText(i).endsWith(u']'))
            << bar.FontName->itemText(i).toStdString();
    }
}

// Typing "12" into the size box: the size is applied on Enter, and neither digit lands in the
// clip's text.
TEST(EditorToolbarSize, TypedSizeIsAppliedOnEnterAndTheFocusStaysInTheBox) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* editor = new QTextEdit(&window);
    auto* bar = new TEditorToolbar(*editor, &window);
    layout->addWidget(bar);
    layout->addWidget(editor);
    editor->setPlainText(QStringLiteral("some words"));
    editor->selectAll();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    bar->FontSize->setFocus();
    bar->FontSize->selectAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->FontSize->hasFocus(); }));
    for (const QChar c : QStringLiteral("12")) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("some words"));
    EXPECT_TRUE(bar->FontSize->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("some words"));
    EXPECT_EQ(editor->textCursor().charFormat().fontPointSize(), 12);
    EXPECT_TRUE(bar->FontSize->hasFocus());

    // Leaving the box applies what was typed too.
    bar->FontSize->selectAll();
    QTest::keyClicks(bar->FontSize, QStringLiteral("9"));
    editor->setFocus();
    EXPECT_EQ(editor->textCursor().charFormat().fontPointSize(), 9);
}

TEST_F(ClipViewerTest, LiveSpellingUnderlinesAndSwitchesOff) {
    AddText(QStringLiteral("good recieve"), category);
    list->LoadClipList(category, false);
    TSpellChecker checker(kDefaultAffPath, kDefaultDicPath, dir.File(kPersonalWordsFile));
    viewer->SetSpellChecker(&checker);
    viewer->SetLiveSpelling(true);
    Show(0);
    auto underlined = [this] {
        QStringList words;
        const QTextBlock block = viewer->EditView->document()->begin();
        for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
            if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) {
                words << block.text().mid(r.start, r.length);
            }
        }
        return words;
    };
    EXPECT_EQ(underlined(), QStringList{QStringLiteral("recieve")});
    viewer->SetLiveSpelling(false);
    EXPECT_TRUE(underlined().isEmpty());
}

TEST_F(ClipViewerTest, InteractiveCheckChangesIgnoresAndAdds) {
    AddText(QStringLiteral("I recieve teh Hoardwell mail teh end"), category);
    list->LoadClipList(category, false);
    TSpellChecker checker(kDefaultAffPath, kDefaultDicPath, dir.File(kPersonalWordsFile));
    viewer->SetSpellChecker(&checker);
    Show(0);

    QStringList asked;
    hwui::TScriptedMessages messages;
    hwui::TScriptedDialogs dialogs([&](QDialog& d) {
        auto& dialog = static_cast<TfrmSpellCheck&>(d);
        const QString word = dialog.lblWord->text();
        asked << word;
        if (word == QStringLiteral("recieve")) {
            EXPECT_GT(dialog.lstSuggestions->count(), 0);
            dialog.lstSuggestions->setCurrentRow(dialog.lstSuggestions->row(
                dialog.lstSuggestions->findItems(QStringLiteral("receive"), Qt::MatchExactly)
                    .value(0)));
            dialog.btnChange->click();
        } else if (word == QStringLiteral("teh")) {
            dialog.btnIgnore->click();
        } else {
            dialog.btnAdd->click();
        }
        return d.result();
    });
    viewer->SpellcheckClip1Click();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("recieve"), QStringLiteral("teh"),
                                  QStringLiteral("Hoardwell")}));
    EXPECT_EQ(viewer->EditView->toPlainText(),
              QStringLiteral("I receive teh Hoardwell mail teh end"));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("The spelling check is complete.")});
    TSpellChecker reloaded(kDefaultAffPath, kDefaultDicPath, dir.File(kPersonalWordsFile));
    EXPECT_TRUE(reloaded.IsCorrect(QStringLiteral("Hoardwell")));
}

TEST_F(ClipViewerTest, CancelEndsTheCheck) {
    AddText(QStringLiteral("recieve teh"), category);
    list->LoadClipList(category, false);
    TSpellChecker checker(kDefaultAffPath, kDefaultDicPath, dir.File(kPersonalWordsFile));
    viewer->SetSpellChecker(&checker);
    Show(0);
    hwui::TScriptedMessages messages;
    int runs = 0;
    hwui::TScriptedDialogs dialogs([&](QDialog& d) {
        ++runs;
        static_cast<TfrmSpellCheck&>(d).btnCancel->click();
        return d.result();
    });
    viewer->SpellcheckClip1Click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(viewer->EditView->toPlainText(), QStringLiteral("recieve teh"));
}

// A clip longer than the show limit: its beginning, read-only, under a notice whose Show All
// (also Alt+A) loads the rest. Showing it writes nothing.
TEST_F(ClipViewerTest, ALongClipIsShownInPartUntilShowAll) {
    viewer->SetShowLimit(4500);
    const QString text = QStringLiteral("A few words\n") + QString(9000, u'x');
    const qint64 id = AddText(text, category);
    AddText(QStringLiteral("short words"), category);
    list->LoadClipList(category, false);
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
    const QByteArray stored = clips.ReadPayload(id);

    Show(1);
    EXPECT_TRUE(viewer->PartShown());
    EXPECT_EQ(viewer->EditView->toPlainText(), text.left(4500));
    EXPECT_TRUE(viewer->PartNotice->isVisible());
    EXPECT_TRUE(viewer->lblPartNotice->text().contains(QStringLiteral("first 4,500 characters")))
        << viewer->lblPartNotice->text().toStdString();
    // A line without blanks wraps anywhere; ordinary text keeps its words whole.
    EXPECT_EQ(viewer->EditView->wordWrapMode(), QTextOption::WrapAnywhere);
    TypeInEditor(QStringLiteral("typed"));
    EXPECT_EQ(viewer->EditView->toPlainText(), text.left(4500));
    viewer->ToggleClipComments();
    EXPECT_FALSE(viewer->PartNotice->isVisible());
    viewer->ToggleClipComments();
    EXPECT_TRUE(viewer->PartNotice->isVisible());
    viewer->EditViewExit();
    EXPECT_EQ(clips.ReadPayload(id), stored);

    Show(0);
    EXPECT_FALSE(viewer->PartShown());
    EXPECT_FALSE(viewer->PartNotice->isVisible());
    EXPECT_FALSE(viewer->EditView->isReadOnly());
    EXPECT_EQ(viewer->EditView->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    Show(1);
    // The button's mnemonic clicks it after its pressed look has shown.
    QTest::keyClick(viewer.get(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !viewer->PartShown(); }));
    EXPECT_FALSE(viewer->PartShown());
    EXPECT_FALSE(viewer->PartNotice->isVisible());
    EXPECT_EQ(viewer->EditView->toPlainText(), text);
    EXPECT_TRUE(viewer->EditView->hasFocus());
    TypeInEditor(QStringLiteral("!"));
    viewer->EditViewExit();
    EXPECT_EQ(StoredText(id), QString(text).replace(u'\n', QLatin1String("\r\n")) + u'!');
}

// An edit that reaches the shown part past the read-only editor (Replace, a toolbar format)
// is written back together with the rest of the clip as it was stored, wherever the part
// ends; Show All then shows the edited whole.
TEST_F(ClipViewerTest, AnEditedPartIsWrittenBackWithTheRest) {
    const QByteArray rtf(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\pard\\qc\\b Title\\b0\\par"
        "\\pard\\li720 First {\\i line}\\par\\pard\\qr right side\\sa180\\par\\pard last words}");
    QTextDocument original;
    rtf::Read(rtf, original);
    const int length = original.characterCount() - 1;
    viewer->show();
    for (int limit : {1, 4, 5, 6, 7, 12, 16, 17, 18, 25, length - 1}) {
        SCOPED_TRACE(limit);
        viewer->SetShowLimit(limit);
        const qint64 cat = AddCategory(QStringLiteral("limit %1").arg(limit));
        editCache.SetPlainMode(false);
        editCache.LoadRtf(rtf);
        const qint64 id = clips
                              .AddClip(QStringLiteral("rich"), QStringLiteral("10"), false, {}, cat,
                                       {}, cliptype::kRtf, QStringLiteral("w"))
                              .ClipId;
        editCache.SetPlainMode(true);
        list->LoadClipList(cat, false);
        Show(0);
        ASSERT_TRUE(viewer->PartShown());
        const int shown = viewer->EditView->document()->characterCount() - 1;
        ASSERT_LE(shown, limit);

        // The same edits on the whole document give what must be stored.
        QTextDocument expected;
        rtf::Read(clips.ReadPayload(id), expected);
        auto edit = [shown](QTextDocument& doc) {
            QTextCursor c(&doc);
            c.insertText(QStringLiteral("X"));
            c.setPosition(shown + 1);
            c.insertText(QStringLiteral("Y"));
            // The paragraph the part ends in is justified.
            QTextBlockFormat justified;
            justified.setAlignment(Qt::AlignJustify);
            c.mergeBlockFormat(justified);
            c.setPosition(0);
            c.setPosition(2, QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            c.mergeCharFormat(bold);
        };
        edit(expected);
        edit(*viewer->EditView->document());
        viewer->EditViewExit();
        EXPECT_EQ(clips.ReadPayload(id), rtf::Write(expected));
        EXPECT_EQ(clips.ReadClip(id)->Size, rtf::Write(expected).size());
        EXPECT_TRUE(viewer->PartShown());

        // A second edit goes onto the clip as now stored.
        QTextCursor(viewer->EditView->document()).insertText(QStringLiteral("Z"));
        QTextCursor(&expected).insertText(QStringLiteral("Z"));
        ASSERT_TRUE(viewer->ShowWholeClip());
        EXPECT_EQ(clips.ReadPayload(id), rtf::Write(expected));
        EXPECT_EQ(viewer->EditView->toPlainText(), expected.toPlainText());
        EXPECT_FALSE(viewer->EditView->isReadOnly());
    }
}

}  // namespace
