#pragma once
// Regular-expression search and replace of rules (PCRE2, UTF-16).

#include <QString>
#include <QStringList>
#include <optional>

// Where replacement errors go; the program shows them in its standard error report.
class IRuleMessages {
  public:
    virtual ~IRuleMessages() = default;
    virtual void ShowError(const QString& message) = 0;
};

inline const QString kPatternNotCompiled =
    QStringLiteral("Regular Expression pattern not compiled");

// Splits at CR, LF or CR LF; a break at the very end adds no empty line.
QStringList SplitRuleLines(const QString& text);

// Whether `searchPatterns` holds at least one non-empty line.
bool HasSearchPatterns(const QString& searchPatterns);

// Work limits of one match attempt, so that a pattern with runaway backtracking cannot hang
// the caller. A pattern that reaches one of them is left out: its matches are not replaced
// (the text stays as the previous pattern left it) and the other patterns still apply.
// One attempt stops after about a tenth of a second of runaway backtracking here; patterns
// that scan a clip of a few hundred kilobytes stay far below the limits.
struct TMatchLimits {
    quint32 matchLimit = 1'000'000;  // backtracking points per match attempt
    quint32 depthLimit = 1'000'000;  // nested backtracking depth
    quint32 heapLimitKiB = 65'536;   // 64 MiB of backtracking frames
    qint64 patternBudgetMs = 2'000;  // all attempts of one pattern on one subject
};

struct TReplaceResult {
    QString text;
    // Patterns passed over because they reached a limit (indexes into the pattern lines).
    QList<int> limitedPatterns;
};

// Replaces, pattern line by pattern line, every non-empty match of pattern i in the result so
// far by replacement line i (nothing when there are fewer replacement lines). Patterns are
// caseless and dot-all. A pattern that does not compile ends the work: the message goes to
// `messages` once and nullopt comes back; the caller's operation ends there.
std::optional<TReplaceResult> ApplyReplacementsEx(const QString& subject,
                                                  const QString& searchPatterns,
                                                  const QString& replacements,
                                                  IRuleMessages& messages,
                                                  const TMatchLimits& limits = {});

// The same, answering only the text.
std::optional<QString> ApplyReplacements(const QString& subject, const QString& searchPatterns,
                                         const QString& replacements, IRuleMessages& messages);
