#pragma once
// The main window's hidden rich-text buffer: text and rich text pass through it on their way
// into and out of the store.

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QTextDocument>

class TEditCache {
  public:
    TEditCache();
    TEditCache(const TEditCache&) = delete;
    TEditCache& operator=(const TEditCache&) = delete;

    // In plain mode the buffer holds text without formatting: loaded RTF keeps only its text,
    // set in the default clip font. The buffer starts in plain mode.
    void SetPlainMode(bool on);
    bool PlainMode() const { return plainMode_; }

    // The default clip font: `family` at `pointSize` points, black. A size below 1 keeps the
    // former size.
    void SetDefaultFont(const QString& family, int pointSize);
    QFont DefaultFont() const { return font_; }

    // Replaces the whole content with `text` in the default clip font. CR LF, LF and CR all
    // break lines.
    void SetPlainText(const QString& text);
    // Replaces the whole content with an RTF document; bytes that are not RTF load as text.
    void LoadRtf(const QByteArray& bytes);
    QByteArray ToRtf() const;
    // The text with CR LF between lines.
    QString PlainText() const;
    void Clear();

    QTextDocument& Document() { return doc_; }
    const QTextDocument& Document() const { return doc_; }

    // The text of `doc` with CR LF between lines (paragraphs and line breaks alike).
    static QString PlainTextOf(const QTextDocument& doc);

  private:
    QTextDocument doc_;
    QFont font_;
    bool plainMode_ = true;
};
