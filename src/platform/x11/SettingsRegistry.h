#pragma once
#include "platform/Platform.h"

namespace platform {

// The program's registry key through QSettings: "Software\VORNEX\Hoardwell\X" is group X of
// the VORNEX/Hoardwell settings (on Linux $XDG_CONFIG_HOME/VORNEX/Hoardwell.conf).
class SettingsRegistry : public IRegistry {
  public:
    // An explicit file is for tests; empty uses the user's native settings.
    explicit SettingsRegistry(QString file = {});
    std::optional<QString> ReadString(const QString& key, const QString& name) override;
    bool WriteString(const QString& key, const QString& name, const QString& value) override;
    bool DeleteValue(const QString& key, const QString& name) override;

    // The QSettings key for a registry key and value name; empty when outside our key.
    static QString SettingsKey(const QString& key, const QString& name);

  private:
    QString file_;
};

}  // namespace platform
