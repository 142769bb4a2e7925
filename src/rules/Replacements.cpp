#include "rules/Replacements.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>
#include <new>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* m) const { pcre2_match_context_free(m); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using MatchContextPtr = std::unique_ptr<pcre2_match_context, MatchContextFree>;

PCRE2_SPTR Units(const QString& s) {
    return reinterpret_cast<PCRE2_SPTR>(s.utf16());
}

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// One match of a compiled pattern, as the replacement text sees it. Group texts come from
// `text` (the real subject), which has the same positions as the string matched.
class MatchView {
  public:
    MatchView(const QString& text, const pcre2_code* code, pcre2_match_data* data,
              quint32 groupCount)
        : text_(text), code_(code), data_(data), groupCount_(groupCount) {}

    // Group `digits` (a run of decimal digits); nullopt when the pattern has no such group.
    std::optional<QString> Numbered(const QString& digits) const {
        quint64 n = 0;
        for (QChar c : digits) {
            n = n * 10 + (c.unicode() - u'0');
            if (n > groupCount_) {
                return std::nullopt;
            }
        }
        return Group(static_cast<quint32>(n));
    }

    // Group `name`; with several groups of that name the first one that took part.
    std::optional<QString> Named(const QString& name) const {
        PCRE2_SPTR first = nullptr;
        PCRE2_SPTR last = nullptr;
        const int entrySize = pcre2_substring_nametable_scan(code_, Units(name), &first, &last);
        if (entrySize <= 0 || !first || !last) {
            return std::nullopt;
        }
        for (PCRE2_SPTR entry = first; entry <= last; entry += entrySize) {
            const quint32 number = entry[0];  // 16-bit tables: the group number comes first
            if (IsSet(number)) {
                return Group(number);
            }
        }
        return QString();
    }

  private:
    bool IsSet(quint32 n) const {
        if (n >= pcre2_get_ovector_count(data_)) {
            return false;
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
        return ov[2 * n] != PCRE2_UNSET && ov[2 * n + 1] != PCRE2_UNSET &&
               ov[2 * n + 1] >= ov[2 * n];
    }

    QString Group(quint32 n) const {
        if (!IsSet(n)) {
            return {};
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
        return text_.mid(static_cast<qsizetype>(ov[2 * n]),
                         static_cast<qsizetype>(ov[2 * n + 1] - ov[2 * n]));
    }

    const QString& text_;
    const pcre2_code* code_;
    pcre2_match_data* data_;
    quint32 groupCount_;
};

// A copy of `text` in which every lone surrogate is U+FFFD. The positions stay the same, so
// matches found in the copy slice the original; and the copy is valid UTF-16, so the engine
// can skip its own validity check, which would otherwise rescan the subject at every match.
QString ValidUtf16(const QString& text) {
    QString out = text;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;  // a proper pair
        } else if (QChar::isSurrogate(u)) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

// Writes one replacement line for a match: $n, $<name>, backslash escapes.
QString Expand(const QString& replacement, const MatchView& match) {
    QString out;
    const qsizetype n = replacement.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = replacement[i];
        if (c == u'$' && i + 1 < n && IsDigit(replacement[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && IsDigit(replacement[j])) {
                ++j;
            }
            const QString digits = replacement.mid(i + 1, j - i - 1);
            if (const std::optional<QString> group = match.Numbered(digits)) {
                out += *group;
            } else {
                out += replacement.mid(i, j - i);
            }
            i = j;
        } else if (c == u'$' && i + 1 < n && replacement[i + 1] == u'<') {
            const qsizetype close = replacement.indexOf(u'>', i + 2);
            if (close < 0) {
                out += c;  // no name follows: "$" is plain text
                ++i;
                continue;
            }
            const QString name = replacement.mid(i + 2, close - i - 2);
            const std::optional<QString> group = name.isEmpty() ? std::nullopt : match.Named(name);
            out += group ? *group : replacement.mid(i, close - i + 1);
            i = close + 1;
        } else if (c == u'\\') {
            if (i + 1 >= n) {
                out += c;  // a trailing backslash stands for itself
                ++i;
                continue;
            }
            const QChar e = replacement[i + 1];
            i += 2;
            switch (e.unicode()) {
                case u'a':
                    out += QChar(0x07);
                    break;
                case u'b':
                    out += QChar(0x08);
                    break;
                case u'e':
                    out += QChar(0x1B);
                    break;
                case u'f':
                    out += QChar(0x0C);
                    break;
                case u'n':
                    out += QChar(0x0A);
                    break;
                case u'r':
                    out += QChar(0x0D);
                    break;
                case u't':
                    out += QChar(0x09);
                    break;
                case u'v':
                    out += QChar(0x0B);
                    break;
                case u'x': {
                    int value = -1;
                    if (i < n && HexValue(replacement[i]) >= 0) {
                        value = HexValue(replacement[i++]);
                        if (i < n && HexValue(replacement[i]) >= 0) {
                            value = value * 16 + HexValue(replacement[i++]);
                        }
                    }
                    out += value >= 0 ? QChar(value) : e;
                    break;
                }
                default:
                    out += e;
                    break;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

enum class PatternResult { Replaced, Limited };

// Replaces every non-empty match of `code` in `text`. Leaves `text` alone on a limit.
PatternResult ReplaceAll(pcre2_code* code, pcre2_match_context* context, QString& text,
                         const QString& replacement, const TMatchLimits& limits) {
    MatchDataPtr data(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!data) {
        return PatternResult::Limited;
    }
    uint32_t groupCount = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groupCount);

    QElapsedTimer clock;
    clock.start();
    const QString subject = ValidUtf16(text);
    const PCRE2_SIZE length = static_cast<PCRE2_SIZE>(subject.size());
    QString out;
    PCRE2_SIZE copied = 0;  // text before this is already in `out`
    PCRE2_SIZE offset = 0;
    bool changed = false;
    while (offset <= length) {
        // NOTEMPTY: an empty match is never replaced, and a pattern that can match both
        // ways still finds its non-empty matches.
        const int rc = pcre2_match(code, Units(subject), length, offset,
                                   PCRE2_NOTEMPTY | PCRE2_NO_UTF_CHECK, data.get(), context);
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc < 0) {
            // Match, depth or heap limit, or no memory: this pattern is left out.
            return PatternResult::Limited;
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
        const PCRE2_SIZE start = ov[0];
        const PCRE2_SIZE end = ov[1];
        if (start < copied || end <= start || end > length) {
            // Only \K tricks produce these; move on without replacing.
            offset = end > offset && end <= length ? end : offset + 1;
            if (offset < length && QChar::isLowSurrogate(subject[offset].unicode()) &&
                QChar::isHighSurrogate(subject[offset - 1].unicode())) {
                ++offset;
            }
            continue;
        }
        const MatchView view(text, code, data.get(), groupCount);
        out += QStringView(text).mid(static_cast<qsizetype>(copied),
                                     static_cast<qsizetype>(start - copied));
        out += Expand(replacement, view);
        copied = end;
        offset = end;
        changed = true;
        if (clock.elapsed() > limits.patternBudgetMs) {
            return PatternResult::Limited;
        }
    }
    if (changed) {
        out += QStringView(text).mid(static_cast<qsizetype>(copied));
        text = out;
    }
    return PatternResult::Replaced;
}

}  // namespace

QStringList SplitRuleLines(const QString& text) {
    QStringList lines;
    QString line;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                ++i;
            }
        } else {
            line += c;
        }
    }
    if (!line.isEmpty()) {
        lines << line;
    }
    return lines;
}

bool HasSearchPatterns(const QString& searchPatterns) {
    const QStringList lines = SplitRuleLines(searchPatterns);
    return std::any_of(lines.begin(), lines.end(), [](const QString& l) { return !l.isEmpty(); });
}

std::optional<TReplaceResult> ApplyReplacementsEx(const QString& subject,
                                                  const QString& searchPatterns,
                                                  const QString& replacements,
                                                  IRuleMessages& messages,
                                                  const TMatchLimits& limits) {
    const QStringList patterns = SplitRuleLines(searchPatterns);
    const QStringList news = SplitRuleLines(replacements);

    MatchContextPtr context(pcre2_match_context_create(nullptr));
    if (!context) {
        throw std::bad_alloc();
    }
    pcre2_set_match_limit(context.get(), limits.matchLimit);
    pcre2_set_depth_limit(context.get(), limits.depthLimit);
    pcre2_set_heap_limit(context.get(), limits.heapLimitKiB);

    TReplaceResult result;
    result.text = subject;
    for (int i = 0; i < patterns.size(); ++i) {
        const QString& pattern = patterns[i];
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        // UTF: the pattern itself is checked, so one with a lone surrogate does not compile.
        CodePtr code(pcre2_compile(Units(pattern), static_cast<PCRE2_SIZE>(pattern.size()),
                                   PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF, &error, &errorOffset,
                                   nullptr));
        if (!code) {
            messages.ShowError(kPatternNotCompiled);
            return std::nullopt;
        }
        const QString replacement = i < news.size() ? news[i] : QString();
        if (ReplaceAll(code.get(), context.get(), result.text, replacement, limits) ==
            PatternResult::Limited) {
            result.limitedPatterns << i;
        }
    }
    return result;
}

std::optional<QString> ApplyReplacements(const QString& subject, const QString& searchPatterns,
                                         const QString& replacements, IRuleMessages& messages) {
    std::optional<TReplaceResult> r =
        ApplyReplacementsEx(subject, searchPatterns, replacements, messages);
    if (!r) {
        return std::nullopt;
    }
    return r->text;
}
