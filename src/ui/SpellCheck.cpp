#include "SpellCheck.h"

#include <hunspell/hunspell.hxx>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "dialogs/MessageBox.h"

namespace {

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing;
}

bool IsApostrophe(QChar c) {
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

QStringList ReadWordList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QStringList words;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString w = line.trimmed();
        if (!w.isEmpty()) {
            words.append(w);
        }
    }
    return words;
}

}  // namespace

QList<TWordSpan> WordsOf(const QString& text) {
    QList<TWordSpan> words;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < n && (IsWordChar(text[i]) ||
                         (IsApostrophe(text[i]) && i + 1 < n && text[i + 1].isLetter() &&
                          i > start && text[i - 1].isLetter()))) {
            ++i;
        }
        words.append({start, i - start});
    }
    return words;
}

TSpellChecker::TSpellChecker(const QString& affPath, const QString& dicPath,
                             const QString& personalPath)
    : affPath_(affPath), dicPath_(dicPath), personalPath_(personalPath) {}

void TSpellChecker::Load() const {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    if (QFileInfo::exists(affPath_) && QFileInfo::exists(dicPath_)) {
        hunspell_ = std::make_unique<Hunspell>(QFile::encodeName(affPath_).constData(),
                                               QFile::encodeName(dicPath_).constData());
        const std::string enc = hunspell_->get_dict_encoding();
        utf8_ =
            QString::fromStdString(enc).compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0;
        available_ = true;
        for (const QString& w : ReadWordList(personalPath_)) {
            hunspell_->add(Encode(w));
        }
    }
}

TSpellChecker::~TSpellChecker() = default;

std::string TSpellChecker::Encode(const QString& word) const {
    return utf8_ ? word.toStdString() : word.toLatin1().toStdString();
}

QString TSpellChecker::Decode(const std::string& word) const {
    return utf8_ ? QString::fromStdString(word) : QString::fromLatin1(word.c_str());
}

bool TSpellChecker::IsCorrect(const QString& word) const {
    if (word.isEmpty() || ignored_.contains(word)) {
        return true;
    }
    // Numbers and words with digits are not language.
    for (QChar c : word) {
        if (c.isDigit()) {
            return true;
        }
    }
    return !Available() || hunspell_->spell(Encode(word));
}

QStringList TSpellChecker::Suggestions(const QString& word) const {
    QStringList out;
    if (!Available()) {
        return out;
    }
    for (const std::string& s : hunspell_->suggest(Encode(word))) {
        out.append(Decode(s));
    }
    return out;
}

void TSpellChecker::Ignore(const QString& word) {
    ignored_.insert(word);
}

bool TSpellChecker::AddToPersonal(const QString& word) {
    const QString w = word.trimmed();
    if (w.isEmpty()) {
        return true;
    }
    if (Available()) {
        hunspell_->add(Encode(w));
    } else {
        ignored_.insert(w);
    }
    QStringList words = ReadWordList(personalPath_);
    if (words.contains(w)) {
        return true;
    }
    words.append(w);
    QSaveFile file(personalPath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    file.write((words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

TSpellHighlighter::TSpellHighlighter(TSpellChecker& checker, QTextDocument* document)
    : QSyntaxHighlighter(document), checker_(checker) {}

void TSpellHighlighter::highlightBlock(const QString& text) {
    QTextCharFormat wrong;
    wrong.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wrong.setUnderlineColor(Qt::red);
    for (const TWordSpan& w : WordsOf(text)) {
        if (!checker_.IsCorrect(text.mid(w.start, w.length))) {
            setFormat(w.start, w.length, wrong);
        }
    }
}

TfrmSpellCheck::TfrmSpellCheck(const QString& word, const QStringList& suggestions, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSpellCheck"));
    setWindowTitle(QStringLiteral("Spell Check"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:")), 0, 0);
    lblWord = new QLabel(word);
    lblWord->setObjectName(QStringLiteral("lblWord"));
    QFont bold = lblWord->font();
    bold.setBold(true);
    lblWord->setFont(bold);
    grid->addWidget(lblWord, 0, 1);
    auto* changeLabel = new QLabel(QStringLiteral("C&hange to:"));
    txtChangeTo = new QLineEdit(suggestions.isEmpty() ? word : suggestions.first());
    txtChangeTo->setObjectName(QStringLiteral("txtChangeTo"));
    changeLabel->setBuddy(txtChangeTo);
    grid->addWidget(changeLabel, 1, 0);
    grid->addWidget(txtChangeTo, 1, 1);
    auto* suggestLabel = new QLabel(QStringLiteral("&Suggestions:"));
    lstSuggestions = new QListWidget;
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    lstSuggestions->addItems(suggestions);
    if (!suggestions.isEmpty()) {
        lstSuggestions->setCurrentRow(0);
    }
    suggestLabel->setBuddy(lstSuggestions);
    grid->addWidget(suggestLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(lstSuggestions, 2, 1);

    auto* buttons = new QVBoxLayout;
    btnChange = new QPushButton(QStringLiteral("&Change"));
    btnIgnore = new QPushButton(QStringLiteral("&Ignore"));
    btnAdd = new QPushButton(QStringLiteral("&Add to dictionary"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnChange->setDefault(true);
    for (QPushButton* b : {btnChange, btnIgnore, btnAdd, btnCancel}) {
        buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);

    connect(lstSuggestions, &QListWidget::currentTextChanged, txtChangeTo, &QLineEdit::setText);
    connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, [this] { done(Change); });
    connect(btnChange, &QPushButton::clicked, this, [this] { done(Change); });
    connect(btnIgnore, &QPushButton::clicked, this, [this] { done(IgnoreWord); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { done(AddWord); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmSpellCheck::Replacement() const {
    return txtChangeTo->text();
}

TSpellRunResult RunSpellCheck(QTextEdit& editor, TSpellChecker& checker, QWidget* parent) {
    TSpellRunResult result;
    QTextDocument* doc = editor.document();
    QTextBlock block = doc->begin();
    int offset = 0;  // within the block, past what was already asked about
    while (block.isValid()) {
        const QString text = block.text();
        bool restartBlock = false;
        for (const TWordSpan& w : WordsOf(text)) {
            if (w.start < offset) {
                continue;
            }
            const QString word = text.mid(w.start, w.length);
            if (checker.IsCorrect(word)) {
                continue;
            }
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + w.start);
            cursor.setPosition(block.position() + w.start + w.length, QTextCursor::KeepAnchor);
            editor.setTextCursor(cursor);
            editor.ensureCursorVisible();
            TfrmSpellCheck dialog(word, checker.Suggestions(word), parent);
            const int answer = hwui::ExecDialog(dialog);
            if (answer == TfrmSpellCheck::Change) {
                const QString replacement = dialog.Replacement();
                cursor.insertText(replacement);
                ++result.changed;
                offset = w.start + int(replacement.size());
                restartBlock = true;
                break;
            }
            if (answer == TfrmSpellCheck::IgnoreWord) {
                checker.Ignore(word);
            } else if (answer == TfrmSpellCheck::AddWord) {
                if (!checker.AddToPersonal(word)) {
                    hwui::Error(parent, QStringLiteral("The word could not be saved to %1.")
                                            .arg(checker.PersonalPath()));
                }
            } else {
                result.cancelled = true;
                return result;
            }
        }
        if (restartBlock) {
            // The block's text changed: scan it again past the replacement.
            continue;
        }
        block = block.next();
        offset = 0;
    }
    if (!result.cancelled) {
        hwui::Inform(parent, QStringLiteral("The spelling check is complete."));
    }
    return result;
}
