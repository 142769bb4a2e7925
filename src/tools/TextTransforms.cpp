#include "tools/TextTransforms.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "rtf/Rtf.h"

namespace tools {
namespace {

bool IsLower(char16_t c) {
    return c >= u'a' && c <= u'z';
}
bool IsUpper(char16_t c) {
    return c >= u'A' && c <= u'Z';
}
constexpr char16_t kCaseBit = 0x20;

}  // namespace

QString UpperCaseAscii(const QString& text) {
    QString out = text;
    for (QChar& ch : out) {
        if (IsLower(ch.unicode())) {
            ch = QChar(char16_t(ch.unicode() - kCaseBit));
        }
    }
    return out;
}

QString LowerCaseAscii(const QString& text) {
    QString out = text;
    for (QChar& ch : out) {
        if (IsUpper(ch.unicode())) {
            ch = QChar(char16_t(ch.unicode() + kCaseBit));
        }
    }
    return out;
}

QString MixedCaseAscii(const QString& text) {
    QString out = LowerCaseAscii(text);
    bool inWord = false;
    for (QChar& ch : out) {
        const bool letter = IsLower(ch.unicode());
        if (!inWord && letter) {
            ch = QChar(char16_t(ch.unicode() - kCaseBit));
            inWord = true;
        } else if (inWord && !letter) {
            inWord = false;
        }
    }
    return out;
}

QString ToggleCaseAscii(const QString& text) {
    QString out = text;
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        if (IsLower(c)) {
            ch = QChar(char16_t(c - kCaseBit));
        } else if (IsUpper(c)) {
            ch = QChar(char16_t(c + kCaseBit));
        }
    }
    return out;
}

QString ConvertCase(const QString& text, TCaseConversion how) {
    switch (how) {
        case TCaseConversion::Upper:
            return UpperCaseAscii(text);
        case TCaseConversion::Lower:
            return LowerCaseAscii(text);
        case TCaseConversion::Mixed:
            return MixedCaseAscii(text);
        case TCaseConversion::Toggle:
            return ToggleCaseAscii(text);
    }
    return text;
}

void ApplyCaseConversion(QTextEdit& editor, TCaseConversion how) {
    QTextCursor cursor = editor.textCursor();
    if (cursor.hasSelection()) {
        // QTextCursor::selectedText marks paragraph ends with U+2029; insertText turns them
        // back into paragraphs, so the selection keeps its lines.
        const QString converted = ConvertCase(cursor.selectedText(), how);
        const int start = cursor.selectionStart();
        // The new text takes the format of the first selected character.
        QTextCursor first(editor.document());
        first.setPosition(start + 1);
        const QTextCharFormat format = first.charFormat();
        cursor.beginEditBlock();
        cursor.insertText(converted, format);
        cursor.endEditBlock();
        cursor.setPosition(start);
        cursor.setPosition(start + int(converted.size()), QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        return;
    }
    const QString converted = ConvertCase(editor.toPlainText(), how);
    QTextCursor all(editor.document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.setCharFormat(QTextCharFormat());
    all.setBlockFormat(QTextBlockFormat());
    all.insertText(converted, QTextCharFormat());
    all.endEditBlock();
}

void ReformatDocument(QTextDocument& doc) {
    // Raw text: one U+2029 per paragraph end, the same positions the cursor uses.
    QString text = doc.toRawText();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    qsizetype i = 1;
    while (i + 1 < text.size()) {
        const QChar a = text.at(i);
        const QChar b = text.at(i + 1);
        if (b == u' ' && (a == u' ' || a == QChar::ParagraphSeparator)) {
            cursor.setPosition(int(i));
            cursor.setPosition(int(i + 1), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            text.remove(i, 1);
        } else {
            ++i;
        }
    }
    cursor.endEditBlock();
}

TReformatBackup::TReformatBackup(const QString& folder)
    : path_(folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("bak.tmp"))) {}

QString TReformatBackup::Save(const QTextDocument& doc) {
    if (path_.isEmpty()) {
        return QStringLiteral("There is no data folder to keep the reformat backup in.");
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // The clip's text may be private: no one else reads the copy.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return file.errorString();
    }
    const QByteArray bytes = rtf::Write(doc);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return {};
}

bool TReformatBackup::Restore(QTextDocument& doc) {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    doc.clear();
    rtf::Read(bytes, doc);
    QFile::remove(path_);
    return true;
}

void TReformatBackup::Remove() {
    if (path_.isEmpty()) {
        return;
    }
    QFile::remove(path_);
}

bool TReformatBackup::Exists() const {
    return QFile::exists(path_);
}

QString Reformat(QTextEdit& editor, TReformatBackup& backup) {
    const QString error = backup.Save(*editor.document());
    if (!error.isEmpty()) {
        return error;
    }
    ReformatDocument(*editor.document());
    return {};
}

}  // namespace tools
