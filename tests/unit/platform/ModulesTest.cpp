// Modules loaded on first use: where they are taken from, and what a missing one says.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "platform/Modules.h"
#include "support/TestSupport.h"

namespace {

QString MakeModule(const QString& folder, const QString& name, int folderMode, int fileMode) {
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/") + name + QStringLiteral(".so");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ::chmod(QFile::encodeName(path).constData(), fileMode);
    ::chmod(QFile::encodeName(folder).constData(), folderMode);
    return path;
}

TEST(Modules, OnlyAFileNobodyElseCanReplaceIsTaken) {
    testsupport::TempDir dir;
    const QString open = dir.File(QStringLiteral("group-writable"));
    const QString loose = dir.File(QStringLiteral("loose-file"));
    const QString sound = dir.File(QStringLiteral("sound"));
    MakeModule(open, QStringLiteral("m"), 0775, 0644);
    MakeModule(loose, QStringLiteral("m"), 0755, 0666);
    const QString good = MakeModule(sound, QStringLiteral("m"), 0755, 0644);
    const QString missing = dir.File(QStringLiteral("missing"));

    EXPECT_EQ(platform::FindModuleIn({missing, open, loose, sound}, QStringLiteral("m")), good);
    EXPECT_EQ(platform::FindModuleIn({open, loose}, QStringLiteral("m")), QString());
    EXPECT_EQ(platform::FindModuleIn({sound}, QStringLiteral("other")), QString());
}

TEST(Modules, TheBuiltModulesResolveAndAMissingOneIsNamed) {
    QString error;
    EXPECT_NE(
        platform::ModuleSymbol(QStringLiteral("hoardwell-mail"), "hoardwell_mail_exchange", &error),
        nullptr)
        << error.toStdString();
    EXPECT_NE(
        platform::ModuleSymbol(QStringLiteral("hoardwell-sound"), "hoardwell_sound_effect", &error),
        nullptr)
        << error.toStdString();

    EXPECT_EQ(platform::ModuleSymbol(QStringLiteral("hoardwell-mail"), "no_such_entry", &error),
              nullptr);
    EXPECT_EQ(error.toStdString(),
              "The program part \"hoardwell-mail\" does not fit this version of Hoardwell.");
    EXPECT_EQ(platform::ModuleSymbol(QStringLiteral("hoardwell-none"), "entry", &error), nullptr);
    EXPECT_EQ(error.toStdString(), "The program part \"hoardwell-none\" is not installed.");
}

}  // namespace
