#pragma once
// The commands that only read the store (list, read, search), and the shape of every answer:
// the same code answers in the running copy and, when none runs, in the command itself.
#include <QJsonObject>
#include <optional>

#include "cli/CommandLine.h"
#include "platform/InstanceFrames.h"

class TClipStore;

namespace cli {

using TCliAnswer = platform::InstanceAnswer;

// Success: `text` for people, or `json` (with "ok": true) for scripts.
TCliAnswer Done(const TCliRequest& request, const QByteArray& text, QJsonObject json = {});
// Failure: the message on standard error; with --json also {"ok": false, "error": ...}.
TCliAnswer Failed(const TCliRequest& request, const QString& message, int exitCode = 1);
TCliAnswer UsageFailed(bool json, const QString& problem);

// The category named `name` (letter case aside). None, with the reason in `problem`, when no
// category or more than one has that name.
std::optional<qint64> FindCategory(TClipStore& store, const QString& name, QString& problem);

// list, read and search on an open store. With --image the answer's output is the picture
// file's bytes; the caller writes the file.
TCliAnswer RunStoreCommand(TClipStore& store, const TCliRequest& request);

}  // namespace cli
