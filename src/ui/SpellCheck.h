#pragma once
// Spell checking of the clip editor with Hunspell: a checker over the installed American
// English dictionary and a personal word list, the underlining of misspelt words as one types,
// and the interactive check of a whole clip.

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <memory>

class Hunspell;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

inline const QString kDefaultAffPath = QStringLiteral("/usr/share/hunspell/en_US.aff");
inline const QString kDefaultDicPath = QStringLiteral("/usr/share/hunspell/en_US.dic");
// The personal word list in the data folder, one word a line.
inline const QString kPersonalWordsFile = QStringLiteral("userwords.dic");

class TSpellChecker {
  public:
    // The dictionary and the personal list (a missing list is an empty one) are read the first
    // time a word is looked at: reading them is a noticeable part of start-up, and most runs
    // of a tray program never check a word.
    TSpellChecker(const QString& affPath, const QString& dicPath, const QString& personalPath);
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker&) = delete;
    TSpellChecker& operator=(const TSpellChecker&) = delete;

    // False when the dictionary could not be read; every word then passes.
    bool Available() const {
        Load();
        return available_;
    }
    bool Loaded() const { return loaded_; }
    bool IsCorrect(const QString& word) const;
    QStringList Suggestions(const QString& word) const;
    // Accepted for the rest of the run.
    void Ignore(const QString& word);
    // Accepted from now on; written to the personal list. False when the file cannot be
    // written (the word is still accepted for this run).
    bool AddToPersonal(const QString& word);
    QString PersonalPath() const { return personalPath_; }

  private:
    void Load() const;
    std::string Encode(const QString& word) const;
    QString Decode(const std::string& word) const;

    QString affPath_;
    QString dicPath_;
    mutable std::unique_ptr<Hunspell> hunspell_;
    mutable bool loaded_ = false;
    mutable bool available_ = false;
    mutable bool utf8_ = true;
    QString personalPath_;
    QSet<QString> ignored_;
};

// Word boundaries the checker uses: letters, digits inside words, and apostrophes between
// letters. Words with digits are not checked.
struct TWordSpan {
    int start = 0;
    int length = 0;
};
QList<TWordSpan> WordsOf(const QString& text);

// Underlines misspelt words of a document with a red wave.
class TSpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

  public:
    TSpellHighlighter(TSpellChecker& checker, QTextDocument* document);

  protected:
    void highlightBlock(const QString& text) override;

  private:
    TSpellChecker& checker_;
};

// One misspelt word: the user changes it, ignores it, adds it, or ends the check.
class TfrmSpellCheck : public QDialog {
    Q_OBJECT

  public:
    enum TChoice { Change = 10, IgnoreWord, AddWord };

    TfrmSpellCheck(const QString& word, const QStringList& suggestions, QWidget* parent = nullptr);
    QString Replacement() const;

    QLabel* lblWord = nullptr;
    QLineEdit* txtChangeTo = nullptr;
    QListWidget* lstSuggestions = nullptr;
    QPushButton* btnChange = nullptr;
    QPushButton* btnIgnore = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Walks the editor's whole text, asking about each misspelt word through the dialog (run with
// hwui::ExecDialog). Returns the number of words changed; false-y Cancel stops the walk.
struct TSpellRunResult {
    int changed = 0;
    bool cancelled = false;
};
TSpellRunResult RunSpellCheck(QTextEdit& editor, TSpellChecker& checker, QWidget* parent);
