#pragma once

#include <QPlainTextEdit>

// A memo: editable plain text with both scroll bars and no wrapping. Its text uses LF line
// ends; setText turns CR LF and lone CR into LF and ends the text at its first NUL.
class Memo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit Memo(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    // Replaces the whole text; an equal text leaves the memo alone (caret and scroll stay).
    void setText(const QString &text);
    static QString normalized(const QString &text);
};
