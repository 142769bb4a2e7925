#pragma once
// Retention rules of categories: their six-character text, the purge run at start-up, and
// emptying the Trash.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TClipStore;

enum class TPurgeKind { Never, OlderThan, KeepLatest };

// A category's retention rule. `count` is days for OlderThan, clips for KeepLatest.
struct TPurgeOptions {
    TPurgeKind kind = TPurgeKind::Never;
    int count = 0;

    friend bool operator==(const TPurgeOptions&, const TPurgeOptions&) = default;
};

inline const QString kNeverPurge = QStringLiteral("N00000");
constexpr int kPurgeCountDigits = 5;

// Five digits for a count typed as decimal digits: leading zeros dropped, then only the first
// five digits kept ("123456" gives "12345"), then zero-padded on the left ("" gives "00000").
// Characters other than digits are ignored.
QString PadPurgeCount(const QString& digits);

// The stored text: the kind's letter and the padded count. A negative count is written as 0.
QString FormatPurgeOptions(const TPurgeOptions& options);

// Reads a stored rule. A first character other than "N", "D" or "L", or a count that is not a
// plain decimal number of at most five digits, gives a rule that purges nothing (Never, 0).
TPurgeOptions ParsePurgeOptions(const QString& text);

// The category's PurgeOpts text as stored, or "N00000" when the category has no row.
QString GetPurgeOptions(TClipStore& store, qint64 categoryId);
void SetPurgeOptions(TClipStore& store, qint64 categoryId, const QString& text);

// Deletes clips by age (their Date text read back with ParseClipDate; age counted from
// `now`'s midnight, in days with fractions, a clip going when its age exceeds the rule's days),
// then beyond the newest n of each keep-latest category (by ROWID). Payload rows go first.
void PurgeClips(TClipStore& store, const QDateTime& now = QDateTime::currentDateTime());

// How many milliseconds a clip dated `clipDate` is older than `now`'s midnight, on the
// calendar (a daylight-saving change does not shift it). Negative for a clip of today.
qint64 ClipAgeMsecs(const QDateTime& clipDate, const QDateTime& now);

// ---- The two rules of the Options dialog (default category and Trash) -------------------
// The main window reads both rules before the dialog opens, shows a rule checked when it is not
// Never (with its count as days), and writes both back after the dialog closes, by OK or
// Cancel, so a keep-latest rule survives Cancel.

TPurgeOptions ReadPurgeRule(TClipStore& store, qint64 categoryId);
void WritePurgeRule(TClipStore& store, qint64 categoryId, const TPurgeOptions& rule);

// The rule after OK: OlderThan with the days box as a number when checked, else Never.
// std::nullopt when the box is checked but holds no number: the dialog asks again instead of
// storing a rule that would delete every clip older than today.
std::optional<TPurgeOptions> PurgeRuleFromOptionsBox(bool checked, const QString& daysText);

// ---- Trash -------------------------------------------------------------------------------

inline const QString kEmptyTrashQuestion =
    QStringLiteral("Are you sure you want to permanently remove all items from the trash.");

// Asks a yes/no question; true for Yes. The main window passes a message box, tests a stub.
using TAskYesNo = std::function<bool(const QString& question)>;

// True when at least one clip is in the Trash (the Empty Trash command is then enabled).
bool TrashHasClips(TClipStore& store, qint64 trashId);

// Removes every clip of the Trash with its payload rows.
void EmptyTrash(TClipStore& store, qint64 trashId);

// Asks first; true when the user said Yes and the Trash was emptied.
bool EmptyTrashConfirmed(TClipStore& store, qint64 trashId, const TAskYesNo& ask);
