#include "rules/FilterClips.h"

#include "rtf/Rtf.h"
#include "store/ClipStore.h"

namespace {

// Category ids travel as decimal text; "02" and "2" are the same category.
bool SameCategory(const QString& a, const QString& b) {
    bool okA = false;
    bool okB = false;
    const qint64 x = a.trimmed().toLongLong(&okA);
    const qint64 y = b.trimmed().toLongLong(&okB);
    return okA && okB ? x == y : a == b;
}

}  // namespace

QString StoredPlainText(TClipStore& store, qint64 clipId) {
    TQueryCursor cursor = store.Query(
        QStringLiteral("SELECT ITEM FROM BLOBS WHERE ClipID = ? ORDER BY ROWID LIMIT 1"), {clipId},
        TConnection::Blob);
    if (!cursor.Step()) {
        return {};
    }
    return rtf::PlainText(cursor.ColumnBlob(0));
}

QList<qint64> FilterSelectedClips(const TFilterContext& context, const QList<qint64>& clipIds) {
    QList<qint64> moved;
    for (const qint64 id : clipIds) {
        TRuleClip clip;
        {
            TQueryCursor row = context.store.Query(
                QStringLiteral("SELECT Name, Window, URL, Type FROM CLIPDATA WHERE ROWID = ?"),
                {id});
            if (!row.Step()) {
                continue;  // gone since it was selected
            }
            clip.name = row.ColumnText(0);
            clip.windowTitle = row.ColumnText(1);
            clip.url = row.ColumnText(2);
            clip.kind = ClipKindForType(row.ColumnText(3));
        }
        if (clip.kind == kKindText || clip.kind == kKindRichText || clip.kind == kKindDropFiles) {
            clip.plainText =
                context.plainTextOf ? context.plainTextOf(id) : StoredPlainText(context.store, id);
        }
        const TRuleOutcome outcome =
            EvaluateRules(context.store, context.rules, context.defaultCategoryId, clip);
        if (outcome.ignore || SameCategory(outcome.categoryId, context.currentCategoryId) ||
            SameCategory(outcome.categoryId, context.defaultCategoryId)) {
            continue;
        }
        context.store.Execute(QStringLiteral("UPDATE CLIPDATA SET CatID = ? WHERE ROWID = ?"),
                              {outcome.categoryId.toLongLong(), id});
        moved << id;
    }
    return moved;
}
