#include "platform/Modules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace platform {

namespace {

// Code is loaded only from a file, and a folder, that nobody else may have replaced.
bool OnlyOwnerCanChange(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    const bool owner = st.st_uid == ::getuid() || st.st_uid == 0;
    return owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

QStringList ModuleFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    QStringList folders{program, QDir::cleanPath(program + QStringLiteral("/../lib/hoardwell"))};
#ifdef HOARDWELL_MODULE_BUILD_DIR
    folders << QStringLiteral(HOARDWELL_MODULE_BUILD_DIR);
#endif
    folders.removeDuplicates();
    return folders;
}

QString FindModule(const QString& name) {
    return FindModuleIn(ModuleFolders(), name);
}

QString FindModuleIn(const QStringList& folders, const QString& name) {
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".so");
        if (QFileInfo(path).isFile() && OnlyOwnerCanChange(path) && OnlyOwnerCanChange(folder)) {
            return path;
        }
    }
    return {};
}

QFunctionPointer ModuleSymbol(const QString& name, const char* symbol, QString* error) {
    static QMutex mutex;
    static QHash<QString, QLibrary*> loaded;  // kept loaded: their code may still run
    const QMutexLocker lock(&mutex);
    QLibrary*& library = loaded[name];
    if (!library) {
        const QString path = FindModule(name);
        if (path.isEmpty()) {
            if (error) {
                *error = QStringLiteral("The program part \"%1\" is not installed.").arg(name);
            }
            return nullptr;
        }
        auto* candidate = new QLibrary(path);
        if (!candidate->load()) {
            if (error) {
                *error = QStringLiteral("The program part \"%1\" could not be loaded: %2")
                             .arg(name, candidate->errorString());
            }
            delete candidate;
            return nullptr;
        }
        library = candidate;
    }
    QFunctionPointer found = library->resolve(symbol);
    if (!found && error) {
        *error = QStringLiteral("The program part \"%1\" does not fit this version of Hoardwell.")
                     .arg(name);
    }
    return found;
}

}  // namespace platform
