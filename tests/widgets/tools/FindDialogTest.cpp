#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/MessageBox.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "support/TestSupport.h"
#include "tools/FindDialog.h"

namespace {

class TRecordingHost : public tools::ISearchHost {
  public:
    qint64 SearchCategoryId() override { return 2; }
    void SetListHandlersSilent(bool s) override { silent = s; }
    void BeginSearchResults() override { ++begun; }
    void EndSearchResults(const std::vector<tools::TSearchHit>& h) override { hits = h; }
    void SetStatusText(const QString& text) override { status << text; }
    void ShowCommentsTab() override { ++commentsTab; }

    bool silent = false;
    int begun = 0;
    int commentsTab = 0;
    std::vector<tools::TSearchHit> hits;
    QStringList status;
};

class FindDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        edit.SetPlainMode(false);
        for (int i = 0; i < 40; ++i) {
            edit.SetPlainText(QStringLiteral("clip number %1 body").arg(i));
            const qint64 id = clips
                                  .AddClip(QStringLiteral("clip %1").arg(i), "1", false, {},
                                           i % 2 ? 2 : 3, {}, cliptype::kText, "w")
                                  .ClipId;
            if (i == 7) {
                clips.SetClipNotes(id, QStringLiteral("remember me"));
            }
        }
    }
    testsupport::TempDir dir;
    TClipStore store;
    TEditCache edit;
    TImageCache images;
    TClips clips{store, edit, images};
    TRecordingHost host;
};

TEST_F(FindDialogTest, StartsWithTheFirstChoicesAndSilencesTheList) {
    {
        tools::TfrmFind dialog(store, host);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find"));
        EXPECT_EQ(dialog.rgSrch()->checkedId(), 0);
        EXPECT_EQ(dialog.rgCat()->checkedId(), 0);
        EXPECT_EQ(dialog.rgSrch()->button(3)->text(), QStringLiteral("URL     "));
        EXPECT_TRUE(dialog.btnFind()->isDefault());
        EXPECT_TRUE(host.silent);
    }
    EXPECT_FALSE(host.silent);
}

TEST_F(FindDialogTest, NoHitKeepsTheDialogOpen) {
    hwui::TScriptedMessages messages;
    tools::TfrmFind dialog(store, host);
    dialog.show();
    dialog.txtFind()->setText(QStringLiteral("nothing like this"));
    dialog.btnFind()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("No details match your criteria.")});
    EXPECT_TRUE(host.hits.empty());
    EXPECT_EQ(host.status.last(), QStringLiteral("Search Results - 0 items        "));
}

TEST_F(FindDialogTest, TextHitsInAllCategoriesCloseTheDialog) {
    tools::TfrmFind dialog(store, host);
    dialog.show();
    dialog.SetSliceRows(3);
    dialog.txtFind()->setText(QStringLiteral("NUMBER 1"));
    dialog.rgCat()->button(1)->setChecked(true);
    dialog.btnFind()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(host.begun, 1);
    EXPECT_EQ(host.hits.size(), 11u);  // 1 and 10 to 19
    EXPECT_EQ(host.status.last(), QStringLiteral("Search Results - 11 items        "));
    EXPECT_EQ(host.commentsTab, 0);
}

TEST_F(FindDialogTest, CommentHitsShowTheCommentsTab) {
    tools::TfrmFind dialog(store, host);
    dialog.show();
    dialog.txtFind()->setText(QStringLiteral("REMEMBER"));
    dialog.rgSrch()->button(4)->setChecked(true);
    dialog.btnFind()->click();
    ASSERT_EQ(host.hits.size(), 1u);
    EXPECT_EQ(host.hits.front().Name, QStringLiteral("clip 7"));
    EXPECT_EQ(host.commentsTab, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(FindDialogTest, CancelStopsAScanAndKeepsTheDialog) {
    hwui::TScriptedMessages messages;
    tools::TfrmFind dialog(store, host);
    dialog.show();
    dialog.SetSliceRows(2);
    int slices = 0;
    dialog.SetSliceHook([&] {
        if (++slices == 3) {
            dialog.btnCancel()->click();
        }
    });
    dialog.txtFind()->setText(QStringLiteral("clip"));
    dialog.btnFind()->click();
    EXPECT_EQ(slices, 3);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(messages.Shown().isEmpty());
    EXPECT_TRUE(dialog.btnFind()->isEnabled());
    EXPECT_LE(host.hits.size(), 6u);
    // Cancel with no scan running closes the dialog.
    dialog.btnCancel()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
