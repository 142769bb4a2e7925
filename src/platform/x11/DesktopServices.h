#pragma once
// Services that Qt provides the same way on every desktop.
#include <QHash>
#include <memory>

#include "platform/Platform.h"

class QObject;

namespace platform {

class QtShell : public IShell {
  public:
    bool OpenWithDefaultHandler(const QString& addressOrFile) override;
    TaskbarEdge TaskbarEdgeOf() override;
    QRect TaskbarRect() override;
    QString AppDataFolder() override;
    QString ProgramFolder() override;
    QString BrowseForFolder(QWidget* parent, const QString& caption, const QString& start) override;
};

class QtSound : public ISound {
  public:
    QtSound();
    ~QtSound() override;
    void PlayWav(const QString& path) override;

  private:
    std::unique_ptr<QObject> effect_;  // from the sound module, loaded on the first sound
    bool missingSaid_ = false;
};

class QtMessages : public IMessages {
  public:
    void ProcessPending() override;
};

class QtNotificationArea : public INotificationArea {
  public:
    bool Available() override;
};

class QtPrinting : public IPrinting {
  public:
    bool HasPrinter() override;
};

// Where the desktop offers no such service.
class NoBrowserAddress : public IBrowserAddress {
  public:
    QString RequestWindowInfo(const QString&, const QString&) override { return {}; }
};

}  // namespace platform
