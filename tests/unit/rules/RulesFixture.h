#pragma once
// A real store file with a few categories and helpers to write RULES rows.

#include <gtest/gtest.h>

#include "rules/RuleModel.h"
#include "store/ClipStore.h"
#include "store/Settings.h"
#include "support/TestSupport.h"

class RulesStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Open(dir.File("hoardwell.db3"));
        // Every statement commits on its own; a throw-away file need not wait for the disk.
        store.Execute("PRAGMA synchronous = OFF");
        // ROWIDs 1 Trash, 2 default, 3 Work, 4 Other.
        for (const char* name : {"Trash", "Hoardwell", "Work", "Other"}) {
            store.Execute(
                "INSERT INTO CATEGORIES (PARENTID, CATNAME, PURGEOPTS) VALUES(0, ?, 'N00000')",
                {QString::fromUtf8(name)});
        }
    }

    void AddRule(const TRuleRecord& r) {
        store.Execute(
            "INSERT INTO RULES (Name,Field1,Op1,Val1,Field2,Op2,Val2,Logic,FolderName,Prompt,"
            "PasteWin,RepSrc,RepNew) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {r.Name, r.Field1, r.Op1, r.Val1, r.Field2, r.Op2, r.Val2, r.Logic, r.FolderName,
             r.Prompt, r.PasteWin, r.RepSrc, r.RepNew});
    }

    void SetOrder(const QStringList& names) { WriteListSetting(store, "RuleSeq", names); }

    // A one-condition transfer rule to Work.
    static TRuleRecord Simple(const QString& name, const QString& field, const QString& op,
                              const QString& value, const QString& folder = "3") {
        TRuleRecord r;
        r.Name = name;
        r.Field1 = field;
        r.Op1 = op;
        r.Val1 = value;
        r.Field2 = "-";
        r.Op2 = "-";
        r.Logic = "0";
        r.FolderName = folder;
        r.Prompt = "0";
        return r;
    }

    TRuleOutcome Evaluate(const TRuleClip& clip) {
        return EvaluateRules(store, rules, kDefault, clip);
    }

    static inline const QString kDefault = QStringLiteral("2");
    testsupport::TempDir dir;
    TClipStore store;
    TRulesSwitch rules;
};
