#include "rules/RuleModel.h"

#include "store/ClipStore.h"
#include "store/Settings.h"

namespace {

bool IsTrimmed(QChar c) {
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}

bool AllDigits(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// Subject of a text field; a missing subject is empty.
QString SubjectOf(const QString& field, const TRuleClip& clip) {
    if (field == u"0") {
        return clip.plainText.value_or(QString());
    }
    if (field == u"1") {
        return clip.windowTitle;
    }
    if (field == u"2") {
        return clip.url;
    }
    return clip.name;  // "3"
}

}  // namespace

int ClipKindForType(const QString& type) {
    if (type == u"Text") {
        return kKindText;
    }
    if (type == u"RTF") {
        return kKindRichText;
    }
    if (type == u"Bitmap" || type == u"Metafile") {
        return kKindPicture;
    }
    if (type == u"Drop Files") {
        return kKindDropFiles;
    }
    return kKindNone;
}

QString AsciiUpper(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - (u'a' - u'A'));
        }
    }
    return out;
}

QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsTrimmed(text[begin])) {
        ++begin;
    }
    while (end > begin && IsTrimmed(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

bool ConditionHolds(const QString& field, const QString& op, const QString& value,
                    const TRuleClip& clip) {
    if (field == u"0" || field == u"1" || field == u"2" || field == u"3") {
        const QString s = AsciiUpper(SubjectOf(field, clip));
        const QString v = AsciiUpper(TrimControls(value));
        // An empty value occurs nowhere, so "contains" never holds with it.
        const bool occurs = !v.isEmpty() && s.contains(v, Qt::CaseSensitive);
        if (op == u"0") {
            return occurs;
        }
        if (op == u"1") {
            return !occurs;
        }
        if (op == u"2") {
            return s == v;
        }
        if (op == u"3") {
            return s != v;
        }
        return false;
    }
    if (field == u"4" || field == u"5" || field == u"6" || field == u"7") {
        return clip.kind == field.toInt();
    }
    return false;
}

bool RuleMatches(const TRuleRecord& rule, const TRuleClip& clip) {
    const bool c1 = ConditionHolds(rule.Field1, rule.Op1, rule.Val1, clip);
    if (rule.Logic == u"0") {
        return c1;
    }
    const bool c2 = ConditionHolds(rule.Field2, rule.Op2, rule.Val2, clip);
    if (rule.Logic == u"1") {
        return c1 && c2;
    }
    if (rule.Logic == u"2") {
        return c1 || c2;
    }
    return false;
}

std::optional<TRuleRecord> ReadRule(TClipStore& store, const QString& name) {
    try {
        TQueryCursor cursor = store.Query(
            QStringLiteral("SELECT Name,Field1,Op1,Val1,Field2,Op2,Val2,Logic,FolderName,"
                           "Prompt,PasteWin,RepSrc,RepNew FROM RULES WHERE Name = ?"),
            {name});
        if (!cursor.Step()) {
            return std::nullopt;
        }
        TRuleRecord r;
        r.Name = cursor.ColumnText(0);
        r.Field1 = cursor.ColumnText(1);
        r.Op1 = cursor.ColumnText(2);
        r.Val1 = cursor.ColumnText(3);
        r.Field2 = cursor.ColumnText(4);
        r.Op2 = cursor.ColumnText(5);
        r.Val2 = cursor.ColumnText(6);
        r.Logic = cursor.ColumnText(7);
        r.FolderName = cursor.ColumnText(8);
        r.Prompt = cursor.ColumnText(9);
        r.PasteWin = cursor.ColumnText(10);
        r.RepSrc = cursor.ColumnText(11);
        r.RepNew = cursor.ColumnText(12);
        return r;
    } catch (const EStoreError&) {
        // A rule that cannot be read is passed over like a missing one.
        return std::nullopt;
    }
}

QString ResolveRuleCategory(TClipStore& store, const QString& folderName,
                            const QString& defaultCategoryId) {
    const QString target = TrimControls(folderName);
    if (AllDigits(target)) {
        bool ok = false;
        const qint64 id = target.toLongLong(&ok);
        if (ok) {
            TQueryCursor cursor =
                store.Query(QStringLiteral("SELECT ROWID FROM CATEGORIES WHERE ROWID = ?"), {id});
            if (cursor.Step()) {
                return QString::number(cursor.ColumnInt64(0));
            }
        }
    }
    TQueryCursor byName = store.Query(
        QStringLiteral("SELECT ROWID FROM CATEGORIES WHERE CatName = ? ORDER BY ROWID LIMIT 1"),
        {target});
    if (byName.Step()) {
        return QString::number(byName.ColumnInt64(0));
    }
    return defaultCategoryId;
}

TRuleOutcome EvaluateRules(TClipStore& store, const TRulesSwitch& rules,
                           const QString& defaultCategoryId, const TRuleClip& clip) {
    TRuleOutcome outcome;
    outcome.categoryId = defaultCategoryId;
    if (!rules.Enabled()) {
        return outcome;
    }
    for (const QString& name : ReadListSetting(store, QStringLiteral("RuleSeq"))) {
        const std::optional<TRuleRecord> rule = ReadRule(store, name);
        if (!rule || !RuleMatches(*rule, clip)) {
            continue;
        }
        outcome.matchedRule = rule->Name;
        if (!TrimControls(rule->FolderName).isEmpty()) {
            outcome.categoryId = ResolveRuleCategory(store, rule->FolderName, defaultCategoryId);
            outcome.ignore = false;
        } else {
            outcome.ignore = true;
        }
        outcome.prompt = rule->Prompt == u"1";
        outcome.pasteWindow = rule->PasteWin;
        outcome.searchPatterns = rule->RepSrc;
        outcome.replacements = rule->RepNew;
        break;
    }
    return outcome;
}
