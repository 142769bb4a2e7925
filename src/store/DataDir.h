#pragma once
#include <QString>
#include <stdexcept>

#include "platform/Platform.h"

// The data folder cannot be created or written.
class EDataDirError : public std::runtime_error {
  public:
    explicit EDataDirError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString Message() const { return message_; }

  private:
    QString message_;
};

// Chooses the data directory (no trailing separator): the program folder when it holds the
// database or the command line says "-LOCAL", else `DataDir`, else the per-user folder, which
// is created private to the user and written back.
QString LocateDataDir(platform::IRegistry& registry, platform::IShell& shell,
                      const QString& rawCommandLine);

// The folder LocateDataDir would choose, found without creating or writing anything: for
// reading the store while the program is not running. Empty when there is none yet.
QString FindDataDir(platform::IRegistry& registry, platform::IShell& shell,
                    const QString& rawCommandLine);

void StoreDataDir(platform::IRegistry& registry, const QString& dataDir);

// One string value under the settings key; write errors are ignored.
void WriteRegistrySetting(platform::IRegistry& registry, const QString& name, const QString& value);

// Creates `folder` (and its parents) with mode 0700 when missing; throws EDataDirError when it
// cannot be created or written.
void EnsurePrivateFolder(const QString& folder);
