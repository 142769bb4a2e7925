#include "Retention.h"

#include <vector>

#include "ClipDate.h"
#include "ClipStore.h"

namespace {

constexpr qint64 kMsecsPerDay = 24LL * 60 * 60 * 1000;
// Clips deleted by one statement: well under SQLite's limit on bound parameters.
constexpr qsizetype kDeleteChunk = 500;

bool AllDigits(const QString& text) {
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// Payload rows first, so a failure part-way never leaves a payload without its clip.
void DeleteClips(TClipStore& store, const std::vector<qint64>& clipIds) {
    for (size_t first = 0; first < clipIds.size(); first += kDeleteChunk) {
        size_t last = std::min(clipIds.size(), first + size_t(kDeleteChunk));
        TParams params;
        for (size_t i = first; i < last; ++i) {
            params.emplace_back(clipIds[i]);
        }
        const QString list = TClipStore::ParameterMarks(qsizetype(params.size()));
        store.Execute(QStringLiteral("DELETE FROM BLOBS WHERE ClipID IN (%1)").arg(list), params);
        store.Execute(QStringLiteral("DELETE FROM CLIPDATA WHERE ROWID IN (%1)").arg(list), params);
    }
}

void PurgeByAge(TClipStore& store, const QDateTime& now) {
    // Only the categories with an age rule are read, each through the category index: a
    // large store whose categories keep everything costs nothing here.
    std::vector<std::pair<qint64, int>> rules;
    {
        TQueryCursor cursor =
            store.Query(QStringLiteral("SELECT PURGEOPTS, ROWID FROM CATEGORIES"));
        while (cursor.Step()) {
            TPurgeOptions rule = ParsePurgeOptions(cursor.ColumnText(0));
            if (rule.kind == TPurgeKind::OlderThan) {
                rules.emplace_back(cursor.ColumnInt64(1), rule.count);
            }
        }
    }
    std::vector<qint64> doomed;
    for (const auto& [categoryId, days] : rules) {
        TQueryCursor cursor = store.Query(
            QStringLiteral("SELECT Date, ROWID FROM CLIPDATA WHERE CatID = ?"), {categoryId});
        while (cursor.Step()) {
            QDateTime date = ParseClipDate(cursor.ColumnText(0).trimmed());
            if (!date.isValid()) {
                continue;  // a date we cannot read is never a reason to delete
            }
            if (ClipAgeMsecs(date, now) > qint64(days) * kMsecsPerDay) {
                doomed.push_back(cursor.ColumnInt64(1));
            }
        }
    }
    DeleteClips(store, doomed);
}

void PurgeByCount(TClipStore& store) {
    std::vector<std::pair<qint64, int>> rules;
    {
        TQueryCursor cursor =
            store.Query(QStringLiteral("SELECT PURGEOPTS, ROWID FROM CATEGORIES"));
        while (cursor.Step()) {
            TPurgeOptions rule = ParsePurgeOptions(cursor.ColumnText(0));
            if (rule.kind == TPurgeKind::KeepLatest) {
                rules.emplace_back(cursor.ColumnInt64(1), rule.count);
            }
        }
    }
    for (const auto& [categoryId, keep] : rules) {
        const TParams params{categoryId, qint64(keep)};
        store.Execute(QStringLiteral("DELETE FROM BLOBS WHERE ClipID IN (SELECT ROWID FROM "
                                     "CLIPDATA WHERE CatID = ? ORDER BY ROWID DESC LIMIT -1 "
                                     "OFFSET ?)"),
                      params);
        store.Execute(QStringLiteral("DELETE FROM CLIPDATA WHERE ROWID IN (SELECT ROWID FROM "
                                     "CLIPDATA WHERE CatID = ? ORDER BY ROWID DESC LIMIT -1 "
                                     "OFFSET ?)"),
                      params);
    }
}

}  // namespace

QString PadPurgeCount(const QString& digits) {
    QString kept;
    for (QChar c : digits) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && !(kept.isEmpty() && c == u'0')) {
            kept += c;
        }
    }
    return kept.left(kPurgeCountDigits).rightJustified(kPurgeCountDigits, QLatin1Char('0'));
}

QString FormatPurgeOptions(const TPurgeOptions& options) {
    QChar letter = QLatin1Char('N');
    if (options.kind == TPurgeKind::OlderThan) {
        letter = QLatin1Char('D');
    } else if (options.kind == TPurgeKind::KeepLatest) {
        letter = QLatin1Char('L');
    }
    return letter + PadPurgeCount(QString::number(std::max(0, options.count)));
}

TPurgeOptions ParsePurgeOptions(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    TPurgeKind kind = TPurgeKind::Never;
    switch (text.front().unicode()) {
        case u'D':
            kind = TPurgeKind::OlderThan;
            break;
        case u'L':
            kind = TPurgeKind::KeepLatest;
            break;
        default:
            return {};  // "N" and any unknown letter purge nothing
    }
    QString count = text.mid(1);
    // Only plain digits count: a sign or blank could turn a typo into "delete everything".
    if (count.isEmpty() || count.size() > kPurgeCountDigits || !AllDigits(count)) {
        return {};
    }
    return {kind, count.toInt()};
}

QString GetPurgeOptions(TClipStore& store, qint64 categoryId) {
    TQueryCursor cursor = store.Query(
        QStringLiteral("SELECT PurgeOpts FROM CATEGORIES WHERE ROWID = ?"), {categoryId});
    if (cursor.Step()) {
        return cursor.ColumnText(0);
    }
    return kNeverPurge;
}

void SetPurgeOptions(TClipStore& store, qint64 categoryId, const QString& text) {
    store.Execute(QStringLiteral("UPDATE CATEGORIES SET PurgeOpts = ? WHERE ROWID = ?"),
                  {text, categoryId});
}

qint64 ClipAgeMsecs(const QDateTime& clipDate, const QDateTime& now) {
    return clipDate.date().daysTo(now.date()) * kMsecsPerDay -
           qint64(clipDate.time().msecsSinceStartOfDay());
}

void PurgeClips(TClipStore& store, const QDateTime& now) {
    PurgeByAge(store, now);
    PurgeByCount(store);
}

TPurgeOptions ReadPurgeRule(TClipStore& store, qint64 categoryId) {
    return ParsePurgeOptions(GetPurgeOptions(store, categoryId));
}

void WritePurgeRule(TClipStore& store, qint64 categoryId, const TPurgeOptions& rule) {
    SetPurgeOptions(store, categoryId, FormatPurgeOptions(rule));
}

std::optional<TPurgeOptions> PurgeRuleFromOptionsBox(bool checked, const QString& daysText) {
    if (!checked) {
        return TPurgeOptions{};
    }
    QString days = daysText.trimmed();
    if (days.isEmpty() || !AllDigits(days)) {
        return std::nullopt;
    }
    return TPurgeOptions{TPurgeKind::OlderThan, PadPurgeCount(days).toInt()};
}

bool TrashHasClips(TClipStore& store, qint64 trashId) {
    TQueryCursor cursor = store.Query(
        QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID = ? LIMIT 1"), {trashId});
    return cursor.Step();
}

void EmptyTrash(TClipStore& store, qint64 trashId) {
    store.Execute(QStringLiteral("DELETE FROM BLOBS WHERE ClipID IN (SELECT ROWID FROM CLIPDATA "
                                 "WHERE CatID = ?)"),
                  {trashId});
    store.Execute(QStringLiteral("DELETE FROM CLIPDATA WHERE CatID = ?"), {trashId});
}

bool EmptyTrashConfirmed(TClipStore& store, qint64 trashId, const TAskYesNo& ask) {
    if (!ask || !ask(kEmptyTrashQuestion)) {
        return false;
    }
    EmptyTrash(store, trashId);
    return true;
}
