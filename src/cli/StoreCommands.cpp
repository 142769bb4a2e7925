#include "StoreCommands.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <set>

#include "rtf/Rtf.h"
#include "store/Bmp.h"
#include "store/Categories.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "tools/ClipSearch.h"

namespace cli {

namespace {

const QString kClipColumns =
    QStringLiteral("SELECT ROWID, CatID, Type, Date, Name, Size, Window, URL FROM CLIPDATA ");

struct TRow {
    qint64 id = 0;
    qint64 category = 0;
    QString type, date, name, size, window, url;
};

TRow RowAt(const TQueryCursor& c) {
    TRow row;
    row.id = c.ColumnInt64(0);
    row.category = c.ColumnInt64(1);
    row.type = c.ColumnText(2).trimmed();
    row.date = c.ColumnText(3).trimmed();
    row.name = c.ColumnText(4);
    row.size = c.ColumnText(5).trimmed();
    row.window = c.ColumnText(6).trimmed();
    row.url = c.ColumnText(7).trimmed();
    return row;
}

// One line a clip: tabs and line breaks inside a name would break the columns.
QString OneLine(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

TCliAnswer Rows(const TCliRequest& request, const std::vector<TRow>& rows) {
    if (request.json) {
        QJsonArray clips;
        for (const TRow& r : rows) {
            clips.append(QJsonObject{{QStringLiteral("id"), r.id},
                                     {QStringLiteral("category"), r.category},
                                     {QStringLiteral("type"), r.type},
                                     {QStringLiteral("date"), r.date},
                                     {QStringLiteral("name"), r.name},
                                     {QStringLiteral("size"), r.size},
                                     {QStringLiteral("window"), r.window},
                                     {QStringLiteral("url"), r.url}});
        }
        return Done(request, {}, QJsonObject{{QStringLiteral("clips"), clips}});
    }
    QString text;
    for (const TRow& r : rows) {
        text += QString::number(r.id) + QLatin1Char('\t') + OneLine(r.type) + QLatin1Char('\t') +
                OneLine(r.date) + QLatin1Char('\t') + OneLine(r.name) + QLatin1Char('\n');
    }
    return Done(request, text.toUtf8());
}

std::optional<qint64> TrashId(TClipStore& store) {
    return ReadCategoryIdSetting(store, kTrashCatSetting);
}

TCliAnswer List(TClipStore& store, const TCliRequest& request) {
    QString sql = kClipColumns;
    TParams params;
    if (request.hasCategory) {
        QString problem;
        const std::optional<qint64> category = FindCategory(store, request.category, problem);
        if (!category) {
            return Failed(request, problem);
        }
        sql += QStringLiteral("WHERE CatID = ? ");
        params.push_back(*category);
    } else if (const std::optional<qint64> trash = TrashId(store)) {
        sql += QStringLiteral("WHERE CatID IS NOT ? ");
        params.push_back(*trash);
    }
    sql += QStringLiteral("ORDER BY ROWID DESC");
    if (request.limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        params.push_back(request.limit);
    }
    std::vector<TRow> rows;
    TQueryCursor cursor = store.Query(sql, params);
    while (cursor.Step()) {
        rows.push_back(RowAt(cursor));
    }
    return Rows(request, rows);
}

tools::TSearchScope ScopeOf(const QString& name) {
    if (name == QLatin1String("name")) {
        return tools::TSearchScope::Name;
    }
    if (name == QLatin1String("window")) {
        return tools::TSearchScope::Window;
    }
    if (name == QLatin1String("url")) {
        return tools::TSearchScope::URL;
    }
    if (name == QLatin1String("comments")) {
        return tools::TSearchScope::Comments;
    }
    return tools::TSearchScope::Text;
}

TCliAnswer Search(TClipStore& store, const TCliRequest& request) {
    std::set<qint64, std::greater<>> found;
    for (const QString& scope : request.in) {
        tools::TClipSearch search(store, request.text, ScopeOf(scope), tools::TCategoryScope::All,
                                  0);
        search.RunAll();
        for (const tools::TSearchHit& hit : search.Hits()) {
            found.insert(hit.Id);
        }
    }
    const std::optional<qint64> trash = TrashId(store);
    std::vector<TRow> rows;
    for (const qint64 id : found) {
        TQueryCursor cursor = store.Query(kClipColumns + QStringLiteral("WHERE ROWID = ?"), {id});
        if (cursor.Step()) {
            TRow row = RowAt(cursor);
            if (!trash || row.category != *trash) {
                rows.push_back(std::move(row));
            }
        }
    }
    return Rows(request, rows);
}

QByteArray Payload(TClipStore& store, qint64 id) {
    // The statement connection: a store opened read-only has no other.
    TQueryCursor cursor = store.Query(
        QStringLiteral("SELECT ITEM FROM BLOBS WHERE ClipID = ? ORDER BY ROWID DESC LIMIT 1"),
        {id});
    return cursor.Step() ? cursor.ColumnBlob(0) : QByteArray();
}

TCliAnswer Read(TClipStore& store, const TCliRequest& request) {
    const qint64 id = request.id;
    TQueryCursor cursor =
        store.Query(QStringLiteral("SELECT Type, Notes FROM CLIPDATA WHERE ROWID = ?"), {id});
    if (!cursor.Step()) {
        return Failed(request, QStringLiteral("there is no clip %1").arg(id));
    }
    const QString type = cursor.ColumnText(0).trimmed();
    const QString notes = cursor.ColumnText(1);
    cursor.Finish();
    const QJsonObject about{{QStringLiteral("id"), id}, {QStringLiteral("type"), type}};

    if (request.html) {
        // The comments of a copy that carried HTML hold that HTML.
        if (!notes.toUpper().contains(QLatin1String("HTML"))) {
            return Failed(request, QStringLiteral("clip %1 has no HTML in its comments").arg(id));
        }
        QJsonObject json = about;
        json.insert(QStringLiteral("html"), notes);
        return Done(request, notes.toUtf8(), json);
    }
    const bool bitmap = cliptype::Is(type, cliptype::kBitmap);
    const bool metafile = cliptype::Is(type, cliptype::kMetafile);
    if (!request.imageFile.isEmpty()) {
        if (!bitmap && !metafile) {
            return Failed(request,
                          QStringLiteral("clip %1 is %2, not a picture").arg(id).arg(type));
        }
        const QByteArray payload = Payload(store, id);
        if (metafile) {
            if (request.imageFormat != QLatin1String("emf")) {
                return Failed(
                    request,
                    QStringLiteral("clip %1 is a metafile: write it to a .emf file").arg(id));
            }
            return {0, payload, {}};
        }
        if (request.imageFormat == QLatin1String("emf")) {
            return Failed(request, QStringLiteral("clip %1 is a bitmap: write it to a .png, .bmp "
                                                  "or .jpg file")
                                       .arg(id));
        }
        const QImage image = bmp::Read(payload);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const QByteArray format = request.imageFormat == QLatin1String("jpeg")
                                      ? QByteArrayLiteral("jpg")
                                      : request.imageFormat.toLatin1();
        if (image.isNull() || !image.save(&buffer, format.constData())) {
            return Failed(request, QStringLiteral("the picture of clip %1 cannot be written as %2")
                                       .arg(id)
                                       .arg(request.imageFormat));
        }
        return {0, bytes, {}};
    }
    if (bitmap || metafile) {
        return Failed(request, QStringLiteral("clip %1 is a picture; write it to a file with "
                                              "--image FILE")
                                   .arg(id));
    }
    const QByteArray payload = Payload(store, id);
    if (request.rtf) {
        QJsonObject json = about;
        json.insert(QStringLiteral("rtf"), QString::fromUtf8(payload));
        return Done(request, payload, json);
    }
    QString text = rtf::PlainText(payload);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QJsonObject json = about;
    json.insert(QStringLiteral("text"), text);
    return Done(request, text.toUtf8(), json);
}

}  // namespace

TCliAnswer Done(const TCliRequest& request, const QByteArray& text, QJsonObject json) {
    if (request.json) {
        json.insert(QStringLiteral("ok"), true);
        return {0, QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n', {}};
    }
    return {0, text, {}};
}

TCliAnswer Failed(const TCliRequest& request, const QString& message, int exitCode) {
    TCliAnswer answer{exitCode, {}, ("hoardwell: " + message + QLatin1Char('\n')).toUtf8()};
    if (request.json) {
        answer.out = QJsonDocument(QJsonObject{{QStringLiteral("ok"), false},
                                               {QStringLiteral("error"), message}})
                         .toJson(QJsonDocument::Compact) +
                     '\n';
    }
    return answer;
}

TCliAnswer UsageFailed(bool json, const QString& problem) {
    TCliRequest request;
    request.json = json;
    TCliAnswer answer = Failed(request, problem, 2);
    answer.err += "Try \"hoardwell --help\".\n";
    return answer;
}

std::optional<qint64> FindCategory(TClipStore& store, const QString& name, QString& problem) {
    std::vector<qint64> matches;
    for (const TCategoryRecord& category : ReadCategories(store)) {
        if (category.Name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            matches.push_back(category.Id);
        }
    }
    if (matches.size() == 1) {
        return matches.front();
    }
    problem = matches.empty()
                  ? QStringLiteral("there is no category \"%1\"").arg(name)
                  : QStringLiteral("%1 categories are named \"%2\"").arg(matches.size()).arg(name);
    return std::nullopt;
}

TCliAnswer RunStoreCommand(TClipStore& store, const TCliRequest& request) {
    try {
        if (request.command == QLatin1String("list")) {
            return List(store, request);
        }
        if (request.command == QLatin1String("search")) {
            return Search(store, request);
        }
        if (request.command == QLatin1String("read")) {
            return Read(store, request);
        }
    } catch (const EStoreError& e) {
        return Failed(request,
                      QStringLiteral("the clip database cannot be read: %1").arg(e.Message()));
    } catch (const std::exception& e) {
        return Failed(request, QString::fromUtf8(e.what()));
    }
    return Failed(request, QStringLiteral("\"%1\" does not read the store").arg(request.command),
                  2);
}

}  // namespace cli
