#pragma once
// Looks for what cut-off captures left (TClipStore::FindDebris) on a thread of its own, with a
// read-only connection of its own, so that a large store does not hold up the start; `found`
// runs on the thread that made the sweep, from its event loop.

#include <QObject>
#include <functional>
#include <thread>

#include "store/ClipStore.h"

class TDebrisSweep : public QObject {
  public:
    TDebrisSweep(const QString& path, std::function<void(const TClipStore::TDebris&)> found);
    // Stops the search where it is and waits for its thread.
    ~TDebrisSweep() override;

  private:
    TClipStore reader_;
    std::thread thread_;
};
