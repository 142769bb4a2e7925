#include "DataDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "Settings.h"

void EnsurePrivateFolder(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists()) {
        if (!QDir().mkpath(folder)) {
            throw EDataDirError(QStringLiteral("The data folder \"%1\" cannot be created.")
                                    .arg(QDir::toNativeSeparators(folder)));
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryFile probe(folder + QStringLiteral("/.hoardwell-write-test-XXXXXX"));
    if (!probe.open()) {
        throw EDataDirError(QStringLiteral("The data folder \"%1\" cannot be written.")
                                .arg(QDir::toNativeSeparators(folder)));
    }
}

QString LocateDataDir(platform::IRegistry& registry, platform::IShell& shell,
                      const QString& rawCommandLine) {
    const QString programFolder = shell.ProgramFolder();
    if (QFileInfo::exists(programFolder + QStringLiteral("/hoardwell.db3"))) {
        return programFolder;
    }
    if (rawCommandLine.contains(QStringLiteral("-LOCAL"), Qt::CaseSensitive)) {
        return programFolder;
    }
    QString dataDir =
        registry.ReadString(kRegistrySettingsKey, QStringLiteral("DataDir")).value_or(QString());
    if (!dataDir.isEmpty() && !QFileInfo(dataDir).isDir()) {
        dataDir.clear();
    }
    if (!dataDir.isEmpty()) {
        return dataDir;
    }
    QString appData = shell.AppDataFolder();
    if (appData.isEmpty()) {
        dataDir = programFolder;
    } else {
        if (!appData.endsWith(QLatin1Char('/'))) {
            appData += QLatin1Char('/');
        }
        dataDir = appData + QStringLiteral("Hoardwell");
        EnsurePrivateFolder(dataDir);
    }
    registry.WriteString(kRegistrySettingsKey, QStringLiteral("DataDir"), dataDir);
    return dataDir;
}

QString FindDataDir(platform::IRegistry& registry, platform::IShell& shell,
                    const QString& rawCommandLine) {
    const QString programFolder = shell.ProgramFolder();
    if (QFileInfo::exists(programFolder + QStringLiteral("/hoardwell.db3")) ||
        rawCommandLine.contains(QStringLiteral("-LOCAL"), Qt::CaseSensitive)) {
        return programFolder;
    }
    const QString dataDir =
        registry.ReadString(kRegistrySettingsKey, QStringLiteral("DataDir")).value_or(QString());
    if (!dataDir.isEmpty() && QFileInfo(dataDir).isDir()) {
        return dataDir;
    }
    QString appData = shell.AppDataFolder();
    if (appData.isEmpty()) {
        return programFolder;
    }
    if (!appData.endsWith(QLatin1Char('/'))) {
        appData += QLatin1Char('/');
    }
    const QString folder = appData + QStringLiteral("Hoardwell");
    return QFileInfo(folder).isDir() ? folder : QString();
}

void StoreDataDir(platform::IRegistry& registry, const QString& dataDir) {
    registry.WriteString(kRegistrySettingsKey, QStringLiteral("DataDir"), dataDir);
}

void WriteRegistrySetting(platform::IRegistry& registry, const QString& name,
                          const QString& value) {
    registry.WriteString(kRegistrySettingsKey, name, value);
}
