#pragma once
// Rows written straight into a real store file, the way the program's own code leaves them.

#include <QDateTime>
#include <QString>
#include <vector>

#include "store/ClipDate.h"
#include "store/ClipStore.h"

namespace retentiontest {

inline qint64 AddCategory(TClipStore& store, const QString& name, const QString& purgeOpts) {
    store.Execute(QStringLiteral("INSERT INTO CATEGORIES (PARENTID, CATNAME, PURGEOPTS) "
                                 "VALUES (0, ?, ?)"),
                  {name, purgeOpts});
    return store.LastInsertRowId(TConnection::Statement);
}

// A clip with its payload row; `date` is the stored Date text.
inline qint64 AddClipDated(TClipStore& store, qint64 categoryId, const QString& date,
                           const QByteArray& payload = QByteArrayLiteral("{\\rtf1 x}")) {
    store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Type) "
                                 "VALUES (?, ?, ?, ?, 'RTF')"),
                  {categoryId, QStringLiteral("clip"), qint64(payload.size()), date});
    qint64 clipId = store.LastInsertRowId(TConnection::Statement);
    store.Execute(QStringLiteral("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)"),
                  {clipId, payload});
    return clipId;
}

inline qint64 AddClip(TClipStore& store, qint64 categoryId,
                      const QDateTime& when = QDateTime::currentDateTime()) {
    return AddClipDated(store, categoryId, FormatClipDate(when));
}

inline std::vector<qint64> ClipIds(TClipStore& store, qint64 categoryId) {
    std::vector<qint64> ids;
    TQueryCursor cursor = store.Query(
        QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID = ? ORDER BY ROWID"), {categoryId});
    while (cursor.Step()) {
        ids.push_back(cursor.ColumnInt64(0));
    }
    return ids;
}

inline std::vector<qint64> PayloadOwners(TClipStore& store) {
    std::vector<qint64> ids;
    TQueryCursor cursor = store.Query(QStringLiteral("SELECT ClipID FROM BLOBS ORDER BY ClipID"));
    while (cursor.Step()) {
        ids.push_back(cursor.ColumnInt64(0));
    }
    return ids;
}

}  // namespace retentiontest
