#pragma once
// A real database file with the seeded categories, and the main window's tree as a plain
// tree widget: what the rule dialogs are opened with.

#include <gtest/gtest.h>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "rules/NewRuleDialog.h"
#include "rules/RuleModel.h"
#include "store/Categories.h"
#include "store/ClipStore.h"
#include "store/Settings.h"
#include "support/TestSupport.h"

class RuleDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_.Open(dir_.File(QStringLiteral("hoardwell.db3")));
        TCategoryIds ids;
        const TTreeNode root = RebuildCategoryTree(store_, ids);
        ASSERT_TRUE(ids.defaultId.has_value());
        defaultId_ = *ids.defaultId;
        mainTree_ = std::make_unique<QTreeWidget>();
        SetUpCategoryColumns(mainTree_.get());
        FillTreeWidget(mainTree_.get(), {root}, {});
    }

    TRuleDialogContext Context() { return {store_, mainTree_.get(), {}}; }

    static QTreeWidgetItem* NodeWithTag(QTreeWidget* tree, qint64 tag) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if (ItemTag(*it) == tag) {
                return *it;
            }
        }
        return nullptr;
    }

    TRuleRecord Stored(const QString& name) {
        const std::optional<TRuleRecord> rule = ReadRule(store_, name);
        EXPECT_TRUE(rule.has_value()) << name.toStdString();
        return rule.value_or(TRuleRecord{});
    }

    qint64 RuleCount() {
        TQueryCursor c = store_.Query(QStringLiteral("SELECT COUNT(*) FROM RULES"));
        return c.Step() ? c.ColumnInt64(0) : -1;
    }

    // Stores a whole row the way an earlier session left it.
    void PutRule(const TRuleRecord& r) {
        store_.Execute(QStringLiteral("INSERT INTO RULES (Name,Field1,Op1,Val1,Field2,Op2,Val2,"
                                      "Logic,FolderName,Prompt,PasteWin,RepSrc,RepNew) VALUES "
                                      "(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                       {r.Name, r.Field1, r.Op1, r.Val1, r.Field2, r.Op2, r.Val2, r.Logic,
                        r.FolderName, r.Prompt, r.PasteWin, r.RepSrc, r.RepNew});
    }

    testsupport::TempDir dir_;
    TClipStore store_;
    qint64 defaultId_ = 0;
    std::unique_ptr<QTreeWidget> mainTree_;
};
