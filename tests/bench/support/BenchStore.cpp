#include "BenchStore.h"

#include <QStringList>

#include "store/EditCache.h"

namespace bench {

QString KilobyteText(QRandomGenerator& rng) {
    static const QStringList words = QStringLiteral(
                                         "clip board store text copy paste rule window "
                                         "category trash notes size date payload hotkey")
                                         .split(QLatin1Char(' '));
    QString text;
    while (text.size() < 1024) {
        text += words[int(rng.bounded(words.size()))];
        text += rng.bounded(12) == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    text.truncate(1024);
    return text;
}

void SetUpEditor(TEditCache& edit) {
    edit.SetPlainMode(false);
    edit.SetDefaultFont(QStringLiteral("Arial"), 10);
}

TTempStore::TTempStore() {
    store.Open(dir_.filePath(QStringLiteral("hoardwell.db3")));
}

void FillTextClips(TClipStore& store, int count, const std::vector<QByteArray>& payloads) {
    store.Execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < count; ++i) {
        store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, "
                                     "Type, URL, Notes) VALUES (?, ?, 1100, "
                                     "'03/05/2024 14:05:09', 'Editor', 'Text', '', '')"),
                      {qint64(2 + i % 2), QStringLiteral("clip %1").arg(i)});
        const qint64 id = store.LastInsertRowId(TConnection::Statement);
        store.Execute(QStringLiteral("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)"),
                      {id, payloads[size_t(i) % payloads.size()]});
    }
    store.Execute(QStringLiteral("COMMIT"));
}

}  // namespace bench
