#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/fake/FakePlatform.h"
#include "store/DataDir.h"
#include "store/Settings.h"
#include "support/TestSupport.h"

namespace {

class DataDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QDir(dir.Path()).mkpath("program");
        QDir(dir.Path()).mkpath("appdata");
        platform.shell.programFolder = dir.File("program");
        platform.shell.appData = dir.File("appdata");
    }
    QString Locate(const QString& commandLine = "/opt/hoardwell/hoardwell") {
        return LocateDataDir(platform.registry, platform.shell, commandLine);
    }
    std::optional<QString> StoredDataDir() {
        return platform.registry.ReadString(kRegistrySettingsKey, "DataDir");
    }

    testsupport::TempDir dir;
    platform::FakePlatform platform;
};

TEST_F(DataDirTest, FirstStartCreatesAPrivateFolderAndRemembersIt) {
    QString chosen = Locate();
    EXPECT_EQ(chosen, dir.File("appdata/Hoardwell"));
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    EXPECT_EQ(testsupport::UnixMode(chosen), 0700);
    EXPECT_EQ(StoredDataDir(), chosen);
}

TEST_F(DataDirTest, ExistingDataDirIsUsedAndNotWrittenBack) {
    QDir(dir.Path()).mkpath("elsewhere");
    platform.registry.WriteString(kRegistrySettingsKey, "DataDir", dir.File("elsewhere"));
    platform.registry.writes.clear();
    EXPECT_EQ(Locate(), dir.File("elsewhere"));
    EXPECT_TRUE(platform.registry.writes.isEmpty());
}

TEST_F(DataDirTest, MissingOrNonStringDataDirFallsBackAndIsRewritten) {
    platform.registry.WriteString(kRegistrySettingsKey, "DataDir", dir.File("deleted"));
    EXPECT_EQ(Locate(), dir.File("appdata/Hoardwell"));
    EXPECT_EQ(StoredDataDir(), dir.File("appdata/Hoardwell"));

    platform.registry.WriteString(kRegistrySettingsKey, "DataDir", dir.File("program"));
    platform.registry.nonString << kRegistrySettingsKey + "|DataDir";
    EXPECT_EQ(Locate(), dir.File("appdata/Hoardwell"));
}

TEST_F(DataDirTest, ProgramFolderWinsWithLocalSwitchOrADatabaseBesideIt) {
    struct Case {
        QString commandLine;
        bool databaseBeside;
        bool programFolder;
    };
    const std::vector<Case> cases = {
        {"/opt/h/hoardwell -LOCAL", false, true},  {"/opt/h/hoardwell x-LOCALy", false, true},
        {"/opt/h/hoardwell -local", false, false}, {"/opt/h/hoardwell", true, true},
        {"/opt/h/hoardwell", false, false},
    };
    for (const Case& c : cases) {
        QFile::remove(dir.File("program/hoardwell.db3"));
        if (c.databaseBeside) {
            QFile f(dir.File("program/hoardwell.db3"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        platform.registry.values.clear();
        QString chosen = Locate(c.commandLine);
        EXPECT_EQ(chosen == dir.File("program"), c.programFolder) << c.commandLine.toStdString();
        // the registry is neither read nor written when the program folder wins
        EXPECT_EQ(StoredDataDir().has_value(), !c.programFolder) << c.commandLine.toStdString();
    }
}

TEST_F(DataDirTest, NoApplicationDataFolderMeansTheProgramFolder) {
    platform.shell.appData.clear();
    EXPECT_EQ(Locate(), dir.File("program"));
    EXPECT_EQ(StoredDataDir(), dir.File("program"));
}

TEST_F(DataDirTest, AFolderThatCannotBeCreatedIsNamedInTheError) {
    QFile blocker(dir.File("appdata-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform.shell.appData = dir.File("appdata-file");  // a file where a folder should be
    try {
        Locate();
        FAIL() << "no error";
    } catch (const EDataDirError& e) {
        EXPECT_TRUE(e.Message().contains(dir.File("appdata-file/Hoardwell")))
            << e.Message().toStdString();
    }
}

TEST_F(DataDirTest, StoreDataDirAndWriteRegistrySettingWriteTheSettingsKey) {
    StoreDataDir(platform.registry, "/data/here");
    WriteRegistrySetting(platform.registry, "SplashScreen4", "N");
    EXPECT_EQ(StoredDataDir(), "/data/here");
    EXPECT_EQ(platform.registry.ReadString(kRegistrySettingsKey, "SplashScreen4"), "N");
}

}  // namespace

// Reading the store without the program running: the same choice, with nothing created or
// remembered.
TEST_F(DataDirTest, FindDataDirChoosesAsLocateDoesWithoutWriting) {
    EXPECT_EQ(FindDataDir(platform.registry, platform.shell, "hoardwell list"), QString());
    EXPECT_FALSE(QFileInfo::exists(dir.File("appdata/Hoardwell")));
    EXPECT_EQ(FindDataDir(platform.registry, platform.shell, "hoardwell -LOCAL list"),
              dir.File("program"));

    const QString located = Locate();
    EXPECT_EQ(FindDataDir(platform.registry, platform.shell, "hoardwell list"), located);

    QDir(dir.Path()).mkpath("elsewhere");
    platform.registry.WriteString(kRegistrySettingsKey, "DataDir", dir.File("elsewhere"));
    platform.registry.writes.clear();
    EXPECT_EQ(FindDataDir(platform.registry, platform.shell, "hoardwell"), dir.File("elsewhere"));
    platform.registry.WriteString(kRegistrySettingsKey, "DataDir", dir.File("deleted"));
    platform.registry.writes.clear();
    EXPECT_EQ(FindDataDir(platform.registry, platform.shell, "hoardwell"), located);
    EXPECT_TRUE(platform.registry.writes.isEmpty());
}
