#pragma once

#include <QPlainTextEdit>

// A memo: editable plain text with both scroll bars and no wrapping. Its text uses LF line
// ends; setText gives it sulvana::memoText of the text (CR LF and lone CR become LF, the text
// ends at its first NUL).
class Memo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit Memo(QWidget *parent = nullptr);

    // The text as held: every character kept (toPlainText would turn no-break spaces into
    // blanks), paragraphs joined by LF.
    QString text() const;
    // Replaces the whole text; an equal text leaves the memo alone (caret and scroll stay).
    void setText(const QString &text);
    static QString normalized(const QString &text);
};
