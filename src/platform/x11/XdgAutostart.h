#pragma once
#include "platform/Platform.h"

namespace platform {

// Start with the desktop through an XDG autostart entry: $XDG_CONFIG_HOME/autostart/NAME.desktop
class XdgAutostart : public IAutostart {
  public:
    explicit XdgAutostart(QString folder = {});
    bool IsEnabled(const QString& name) override;
    bool Enable(const QString& name, const QString& command) override;
    bool Disable(const QString& name) override;
    QString EntryPath(const QString& name) const;

  private:
    QString folder_;
};

}  // namespace platform
