#pragma once
// Letter-case conversions and Reformat for the clip editor. Only the ASCII letters count as
// letters here: accented letters are left as they are and end a word.
#include <QString>

class QTextDocument;
class QTextEdit;

namespace tools {

enum class TCaseConversion { Upper, Lower, Mixed, Toggle };

QString UpperCaseAscii(const QString& text);
QString LowerCaseAscii(const QString& text);
// Every run of ASCII letters starts with a capital and goes on in small letters.
QString MixedCaseAscii(const QString& text);
QString ToggleCaseAscii(const QString& text);
QString ConvertCase(const QString& text, TCaseConversion how);

// Converts the editor's selection, or its whole text as plain text when nothing is selected.
void ApplyCaseConversion(QTextEdit& editor, TCaseConversion how);

// Shrinks every run of blanks after the first character to one blank and removes every
// paragraph end that is followed by a blank. One undo step in the document.
void ReformatDocument(QTextDocument& doc);

// The editor's content as rich text, kept on disk just before a Reformat so that one undo can
// bring it back.
class TReformatBackup {
  public:
    // "bak.tmp" in `folder` (the data folder), readable by its owner only.
    explicit TReformatBackup(const QString& folder);
    QString Path() const { return path_; }
    // Writes `doc` as RTF, replacing an earlier backup. Empty on success, else the file
    // error's text.
    QString Save(const QTextDocument& doc);
    // Loads the backup into `doc` and deletes the file; false when there is none.
    bool Restore(QTextDocument& doc);
    void Remove();
    bool Exists() const;

  private:
    QString path_;
};

// Reformat as the editor command runs it: backup first, then the scan. Returns the file
// error's text (and leaves the editor unchanged) when the backup cannot be written.
QString Reformat(QTextEdit& editor, TReformatBackup& backup);

}  // namespace tools
