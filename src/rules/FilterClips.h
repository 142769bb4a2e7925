#pragma once
// "Filter Selected Clips": the rules' category transfers applied again to stored clips.

#include <QList>
#include <QString>
#include <functional>

#include "rules/RuleModel.h"

class TClipStore;

struct TFilterContext {
    TClipStore& store;
    const TRulesSwitch& rules;
    QString defaultCategoryId;
    QString currentCategoryId;
    // The plain text of a text-type clip's payload; by default read from BLOBS as RTF.
    std::function<QString(qint64 clipId)> plainTextOf;
};

// The plain text of the clip's stored RTF payload; empty when it has none.
QString StoredPlainText(TClipStore& store, qint64 clipId);

// Evaluates the rules for each clip, in the order given, and moves a clip whose matching rule
// transfers it to a category other than the current and the default one. Prompt, paste
// window and replacements are not applied. Answers the ids of the clips moved.
QList<qint64> FilterSelectedClips(const TFilterContext& context, const QList<qint64>& clipIds);
