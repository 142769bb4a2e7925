#pragma once
// The stored rules and their evaluation on one clip.

#include <QString>
#include <optional>

class TClipStore;

// One RULES row. Every column is text; the one-character codes are kept as stored.
struct TRuleRecord {
    QString Name;
    QString Field1;  // "0" text, "1" window, "2" URL, "3" name, "4".."7" clip kind
    QString Op1;     // "0" contains, "1" does not contain, "2" equal, "3" not equal; "-"
    QString Val1;
    QString Field2;
    QString Op2;
    QString Val2;
    QString Logic;       // "0" first alone, "1" And, "2" Or
    QString FolderName;  // target category id as decimal text; empty ignores the clip
    QString Prompt;      // "1" asks for comments
    QString PasteWin;
    QString RepSrc;
    QString RepNew;
};

// Clip kinds handed to the rules.
enum TClipKind : int {
    kKindNone = 0,
    kKindText = 4,
    kKindRichText = 5,
    kKindPicture = 6,
    kKindDropFiles = 7,
};

// "Text" 4, "RTF" 5, "Bitmap"/"Metafile" 6, "Drop Files" 7; anything else kKindNone.
int ClipKindForType(const QString& type);

// What a rule looks at.
struct TRuleClip {
    QString name;
    QString windowTitle;
    int kind = kKindNone;
    std::optional<QString> plainText;  // none for pictures
    QString url;
};

struct TRuleOutcome {
    QString categoryId;  // where to store the clip
    bool ignore = false;
    bool prompt = false;
    QString pasteWindow;
    QString searchPatterns;
    QString replacements;
    QString matchedRule;  // empty when no rule matched
};

// The "Rules Enabled" switch: on at every start, never stored.
class TRulesSwitch {
  public:
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    // Flips the switch and answers the new state (the menu shows it as its check mark).
    bool ToggleRules() {
        enabled_ = !enabled_;
        return enabled_;
    }

  private:
    bool enabled_ = true;
};

// Upper-cases the ASCII letters a to z only.
QString AsciiUpper(const QString& text);
// Removes leading and trailing spaces and control characters.
QString TrimControls(const QString& text);

// One condition of a rule on `clip`.
bool ConditionHolds(const QString& field, const QString& op, const QString& value,
                    const TRuleClip& clip);
// Whether the rule's conditions hold for `clip` under its Logic code.
bool RuleMatches(const TRuleRecord& rule, const TRuleClip& clip);

// The RULES row named exactly `name`; nullopt when there is none or the lookup fails.
std::optional<TRuleRecord> ReadRule(TClipStore& store, const QString& name);

// The category a matching rule's FolderName sends clips to: the trimmed text when it is the
// id of an existing category, else the first category of that exact name, else the default
// category (a rule may outlive the category it names; its clips must stay visible).
QString ResolveRuleCategory(TClipStore& store, const QString& folderName,
                            const QString& defaultCategoryId);

// Walks RuleSeq in order and answers what the first matching rule asks for. Store errors
// other than a failed rule lookup surface as EStoreError.
TRuleOutcome EvaluateRules(TClipStore& store, const TRulesSwitch& rules,
                           const QString& defaultCategoryId, const TRuleClip& clip);
