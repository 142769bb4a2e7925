#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "capture/GetCommentsDialog.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "support/TestSupport.h"

namespace {

// Runs `act` on the comment dialog as soon as it is the active modal window.
void WhenPromptOpens(std::function<void(TfrmGetComments&)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        if (auto* dialog = qobject_cast<TfrmGetComments*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
}

}  // namespace

TEST(GetComments, LooksAsItShould) {
    TfrmGetComments dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Hoardwell Comments"));
    EXPECT_EQ(dialog.lblPrompt->text(),
              QStringLiteral("This clip matches a rule with an action to prompt for comments"));
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

TEST(GetComments, ShowingClearsTheMemoFocusesItAndCentresOnTheScreen) {
    TfrmGetComments dialog;
    dialog.Memo->setPlainText(QStringLiteral("left over"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.Memo->toPlainText().isEmpty());
    EXPECT_EQ(dialog.focusWidget(), dialog.Memo);
    const QPoint centre = dialog.screen()->availableGeometry().center();
    EXPECT_LE((dialog.frameGeometry().center() - centre).manhattanLength(), 2);
}

TEST(GetComments, OkReturnsTheTypedText) {
    bool broughtToFront = false;
    WhenPromptOpens([](TfrmGetComments& d) {
        QTest::keyClicks(d.Memo, QStringLiteral("first"));
        QTest::keyClick(d.Memo, Qt::Key_Return);
        QTest::keyClicks(d.Memo, QStringLiteral("second"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    const std::optional<QString> text =
        TfrmGetComments::Ask(nullptr, [&](QWidget&) { broughtToFront = true; });
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QStringLiteral("first\r\nsecond"));
    EXPECT_TRUE(broughtToFront);
}

TEST(GetComments, OkWithNothingTypedIsAnEmptyComment) {
    WhenPromptOpens([](TfrmGetComments& d) { d.btnOK->click(); });
    const std::optional<QString> text = TfrmGetComments::Ask(nullptr);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->isEmpty());
}

TEST(GetComments, ClosingAnyOtherWayReturnsNothing) {
    const std::function<void(TfrmGetComments&)> closers[] = {
        [](TfrmGetComments& d) {
            QTest::keyClicks(d.Memo, QStringLiteral("typed"));
            QTest::keyClick(&d, Qt::Key_Escape);
        },
        [](TfrmGetComments& d) {
            QTest::keyClicks(d.Memo, QStringLiteral("typed"));
            d.close();
        },
    };
    for (const auto& close : closers) {
        WhenPromptOpens(close);
        EXPECT_FALSE(TfrmGetComments::Ask(nullptr).has_value());
    }
}

// The prompt as AddClip uses it: the confirmed comment lands in the clip's notes.
TEST(GetComments, AddClipStoresTheConfirmedComment) {
    testsupport::TempDir dir;
    TClipStore store;
    store.Open(dir.File(QStringLiteral("hoardwell.db3")));
    TEditCache edit;
    TImageCache images;
    TClips clips(store, edit, images);
    clips.SetCommentPrompt(MakeGetCommentsPrompt(nullptr));

    WhenPromptOpens([](TfrmGetComments& d) {
        QTest::keyClicks(d.Memo, QStringLiteral("from the rule"));
        d.btnOK->click();
    });
    edit.SetPlainText(QStringLiteral("text"));
    const TAddClipResult r =
        clips.AddClip(QStringLiteral("text"), QStringLiteral("4"), true, QStringLiteral("ignored"),
                      2, {}, cliptype::kText, QStringLiteral("w"));
    EXPECT_EQ(r.Clip.Notes, QStringLiteral("from the rule"));
    EXPECT_EQ(clips.ReadClip(r.ClipId)->Notes, QStringLiteral("from the rule"));
}
