// Fuzzes the retention rule texts of categories ("D00030", "L00100", "N00000") as they are read
// from a database, and the days typed into the options dialog. Besides crashes it checks that a
// rule read is one the text spells out and purges nothing otherwise, that rules written and
// read back are unchanged, and that a typed number becomes at most five digits.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/Retention.h"

namespace {

[[noreturn]] void Fail(const char* what, const QString& text) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, text.toUtf8().constData());
    std::abort();
}

bool PlainDigits(QStringView text) {
    if (text.isEmpty() || text.size() > kPurgeCountDigits) {
        return false;
    }
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

void CheckStoredText(const QString& text) {
    const TPurgeOptions rule = ParsePurgeOptions(text);
    const bool spelled = text.size() >= 2 && (text[0] == u'D' || text[0] == u'L') &&
                         PlainDigits(QStringView(text).mid(1));
    if (!spelled) {
        if (rule != TPurgeOptions{}) {
            Fail("a text that spells no rule purges", text);
        }
        return;
    }
    const TPurgeKind kind = text[0] == u'D' ? TPurgeKind::OlderThan : TPurgeKind::KeepLatest;
    if (rule.kind != kind || rule.count != text.mid(1).toInt()) {
        Fail("a rule reads differently from its text", text);
    }
    const QString stored = FormatPurgeOptions(rule);
    if (ParsePurgeOptions(stored) != rule) {
        Fail("a rule written and read back changes", text);
    }
    if (text.size() == 1 + kPurgeCountDigits && stored != text) {
        Fail("a rule in its stored form is written differently", text);
    }
}

void CheckTypedDays(const QString& typed) {
    const QString padded = PadPurgeCount(typed);
    if (!PlainDigits(padded) || padded.size() != kPurgeCountDigits) {
        Fail("a padded count is not five digits", typed);
    }
    const auto rule = PurgeRuleFromOptionsBox(true, typed);
    const QString days = typed.trimmed();
    bool digits = !days.isEmpty();
    for (QChar c : days) {
        digits = digits && c >= u'0' && c <= u'9';
    }
    if (rule.has_value() != digits) {
        Fail("the days box takes a text it should refuse, or refuses a number", typed);
    }
    if (rule) {
        if (rule->kind != TPurgeKind::OlderThan || rule->count != padded.toInt()) {
            Fail("the days box gives another rule than its number", typed);
        }
        if (ParsePurgeOptions(FormatPurgeOptions(*rule)) != *rule) {
            Fail("a rule from the days box is not stored as it is", typed);
        }
    }
    if (PurgeRuleFromOptionsBox(false, typed) != TPurgeOptions{}) {
        Fail("an unchecked days box gives a rule", typed);
    }
}

// A rule made from raw bytes: any kind and count the program could hold in memory.
void CheckRuleFromBytes(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return;
    }
    std::int32_t count = 0;
    std::memcpy(&count, data + 1, sizeof count);
    const TPurgeOptions rule{static_cast<TPurgeKind>(data[0] % 3), count};
    const QString stored = FormatPurgeOptions(rule);
    const TPurgeOptions back = ParsePurgeOptions(stored);
    if (stored.size() != 1 + kPurgeCountDigits || back.kind != rule.kind) {
        Fail("a rule is stored in a form that does not read back", stored);
    }
    if (rule.kind != TPurgeKind::Never && count >= 0 && count <= 99999 && back.count != count) {
        Fail("a count of five digits is not kept", stored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckStoredText(text);
    CheckTypedDays(text);
    CheckRuleFromBytes(data, size);
    return 0;
}
