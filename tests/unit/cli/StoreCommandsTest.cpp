#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/CommandLine.h"
#include "cli/StoreCommands.h"
#include "store/Categories.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "support/TestSupport.h"

namespace {

constexpr qint64 kWork = 1;
constexpr qint64 kTrash = 2;
constexpr qint64 kOther = 3;

// A store written as the program writes it, then read the way the command does without a
// running copy: opened read-only.
class StoreCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString path = dir.File(QStringLiteral("hoardwell.db3"));
        TClipStore writer;
        writer.Open(path);
        ASSERT_EQ(InsertCategory(writer, 0, "Work"), kWork);
        ASSERT_EQ(InsertCategory(writer, 0, "Trash"), kTrash);
        ASSERT_EQ(InsertCategory(writer, 0, "work"), kOther);  // differs in letter case only
        writer.PutSetting(kTrashCatSetting, QString::number(kTrash));
        TEditCache edit;
        edit.SetPlainMode(false);
        edit.SetDefaultFont(QStringLiteral("Arial"), 10);
        TImageCache images;
        TClips clips(writer, edit, images);
        auto text = [&](const QString& name, const QString& body, qint64 cat) {
            edit.SetPlainText(body);
            return clips.AddClip(name, "1", false, {}, cat, {}, cliptype::kText, "Editor").ClipId;
        };
        first = text("First\tclip\nname", "line one\nline two", kWork);
        binned = text("binned needle", "in the trash", kTrash);
        QImage image(6, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        images.SetBitmap(image);
        picture = clips.AddClip("picture", "72", false, {}, kOther, {}, cliptype::kBitmap, "Paint")
                      .ClipId;
        html = text("page", "Needle on a page", kOther);
        clips.SetClipNotes(html, "<html><body><b>Needle</b></body></html>");
        writer.Close();
        hashBefore = Hash(path);
        store.OpenReadOnly(path);
    }

    static QByteArray Hash(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    cli::TCliAnswer Run(const QStringList& args) {
        const cli::TParsedCommandLine parsed = cli::ParseCommandLine(args);
        EXPECT_EQ(parsed.kind, cli::TParsedCommandLine::Kind::Command)
            << parsed.problem.toStdString();
        return cli::RunStoreCommand(store, parsed.request);
    }

    QJsonObject Json(const QStringList& args) {
        const cli::TCliAnswer answer = Run(args + QStringList{"--json"});
        return QJsonDocument::fromJson(answer.out).object();
    }

    QList<qint64> Ids(const QStringList& args) {
        QList<qint64> ids;
        const QJsonObject json = Json(args);
        EXPECT_TRUE(json.value("ok").toBool()) << json.value("error").toString().toStdString();
        for (const QJsonValue& clip : json.value("clips").toArray()) {
            ids << qint64(clip.toObject().value("id").toDouble());
        }
        return ids;
    }

    testsupport::TempDir dir;
    TClipStore store;
    qint64 first = 0, binned = 0, picture = 0, html = 0;
    QByteArray hashBefore;
};

TEST_F(StoreCommandsTest, ListIsNewestFirstWithoutTheTrashUnlessNamed) {
    EXPECT_EQ(Ids({"list"}), (QList<qint64>{html, picture, first}));
    EXPECT_EQ(Ids({"list", "--limit", "2"}), (QList<qint64>{html, picture}));
    EXPECT_EQ(Ids({"list", "--category", "TRASH"}), QList<qint64>{binned});

    // Two categories answer to "work": the name is refused, not guessed.
    const cli::TCliAnswer both = Run({"list", "--category", "Work"});
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_TRUE(both.err.contains("2 categories are named")) << both.err.toStdString();
    const cli::TCliAnswer none = Run({"list", "--category", "Nowhere"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("no category \"Nowhere\""));

    // One line a clip: id, type, date, name, with the name's tab and line break flattened.
    const QList<QByteArray> lines = Run({"list"}).out.split('\n');
    ASSERT_EQ(lines.size(), 4);  // three and the empty after the last end of line
    const QList<QByteArray> cells = lines[2].split('\t');
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].toLongLong(), first);
    EXPECT_EQ(cells[1], "Text");
    EXPECT_EQ(cells[3], "First clip name");

    const QJsonObject clip = Json({"list", "--limit", "1"}).value("clips").toArray()[0].toObject();
    EXPECT_EQ(clip.value("type").toString(), "Text");
    EXPECT_EQ(clip.value("window").toString(), "Editor");
    EXPECT_EQ(qint64(clip.value("category").toDouble()), kOther);
    EXPECT_FALSE(clip.value("date").toString().isEmpty());
}

TEST_F(StoreCommandsTest, ReadGivesTheFormsThatApply) {
    EXPECT_EQ(Run({"read", QString::number(first)}).out, "line one\nline two");
    EXPECT_EQ(Json({"read", QString::number(first)}).value("text").toString(),
              "line one\nline two");
    EXPECT_TRUE(Run({"read", QString::number(first), "--rtf"}).out.startsWith("{\\rtf1"));
    EXPECT_EQ(Run({"read", QString::number(html), "--html"}).out,
              "<html><body><b>Needle</b></body></html>");

    const cli::TCliAnswer png = Run({"read", QString::number(picture), "--image", "x.png"});
    ASSERT_EQ(png.exitCode, 0) << png.err.toStdString();
    const QImage image = QImage::fromData(png.out, "PNG");
    EXPECT_EQ(image.size(), QSize(6, 3));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(Run({"read", QString::number(picture), "--image", "x.bmp"}).out.startsWith("BM"));

    struct Refusal {
        QStringList args;
        const char* reason;
    };
    const Refusal refusals[] = {
        {{"read", "999"}, "no clip 999"},
        {{"read", QString::number(first), "--html"}, "no HTML"},
        {{"read", QString::number(picture)}, "--image FILE"},
        {{"read", QString::number(picture), "--rtf"}, "--image FILE"},
        {{"read", QString::number(first), "--image", "a.png"}, "not a picture"},
        {{"read", QString::number(picture), "--image", "a.emf"}, "bitmap"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        const cli::TCliAnswer answer = Run(r.args);
        EXPECT_EQ(answer.exitCode, 1);
        EXPECT_TRUE(answer.err.contains(r.reason)) << answer.err.toStdString();
        EXPECT_TRUE(answer.out.isEmpty());
        const QJsonObject json = Json(r.args);
        EXPECT_FALSE(json.value("ok").toBool(true));
        EXPECT_TRUE(json.value("error").toString().contains(r.reason));
    }
}

TEST_F(StoreCommandsTest, SearchJoinsItsScopesAndLeavesTheTrashOut) {
    EXPECT_EQ(Ids({"search", "needle"}), QList<qint64>{html});
    EXPECT_EQ(Ids({"search", "needle", "--in", "name"}), QList<qint64>{});  // binned is in Trash
    EXPECT_EQ(Ids({"search", "LINE", "--in", "text"}), QList<qint64>{first});
    EXPECT_EQ(Ids({"search", "e", "--in", "name,window"}), (QList<qint64>{html, picture, first}));
    EXPECT_EQ(Ids({"search", "<b>", "--in", "comments"}), QList<qint64>{html});
    // as list prints them
    EXPECT_TRUE(Run({"search", "needle"}).out.startsWith(QByteArray::number(html) + "\tText\t"));
}

TEST_F(StoreCommandsTest, ReadingLeavesTheFileAsItWas) {
    Run({"list"});
    Run({"search", "needle", "--in", "text,name,window,url,comments"});
    Run({"read", QString::number(first)});
    store.Close();
    EXPECT_EQ(Hash(dir.File(QStringLiteral("hoardwell.db3"))), hashBefore);
}

}  // namespace
