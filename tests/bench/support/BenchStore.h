#pragma once
// What the benchmarks share: texts of about a kilobyte, the editor set up as for new clips, and
// stores in temporary folders filled with text clips in one transaction.

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>
#include <vector>

#include "store/ClipStore.h"

class TEditCache;

namespace bench {

// 1,024 characters of common words, a line break now and then; the same `rng` state gives the
// same text.
QString KilobyteText(QRandomGenerator& rng);

// Rich text in Arial 10, as the editor writes new clips.
void SetUpEditor(TEditCache& edit);

// A new store in a temporary folder, which is removed after the store is closed.
class TTempStore {
  public:
    TTempStore();
    TTempStore(const TTempStore&) = delete;
    TTempStore& operator=(const TTempStore&) = delete;

  private:
    QTemporaryDir dir_;

  public:
    TClipStore store;
};

// Writes `count` text clips named "clip <n>", alternately in categories 2 and 3, the n-th with
// payload n modulo the number given; one transaction for all.
void FillTextClips(TClipStore& store, int count, const std::vector<QByteArray>& payloads);

}  // namespace bench
