#include "store/DebrisSweep.h"

#include <QMetaObject>

TDebrisSweep::TDebrisSweep(const QString& path,
                           std::function<void(const TClipStore::TDebris&)> found) {
    try {
        reader_.OpenReadOnly(path);
    } catch (const EStoreError&) {
        return;  // left for the next start
    }
    thread_ = std::thread([this, found = std::move(found)] {
        TClipStore::TDebris debris = reader_.FindDebris();
        if (!debris.Empty()) {
            QMetaObject::invokeMethod(
                this, [found, debris = std::move(debris)] { found(debris); }, Qt::QueuedConnection);
        }
    });
}

TDebrisSweep::~TDebrisSweep() {
    reader_.Interrupt();
    if (thread_.joinable()) {
        thread_.join();
    }
    reader_.Close();
}
