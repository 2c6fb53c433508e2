/*
 * Holds plain text in one normal form, so that setText can compare new text with what is held and
 * skip the reset when they match.
 */
#include "app/Memo.h"

#include "xml/MemoText.h"

#include <QTextDocument>

Memo::Memo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on, as in the other controls.
    setTabChangesFocus(true);
    setUndoRedoEnabled(true);
}

QString Memo::normalized(const QString &text)
{
    return sulvana::memoText(text);
}

QString Memo::text() const
{
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void Memo::setText(const QString &text)
{
    const QString value = normalized(text);
    if (value == this->text())
        return;
    // Besides moving the caret to the start, this clears the undo history.
    setPlainText(value);
}
