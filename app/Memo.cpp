#include "app/Memo.h"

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
    QString out = text;
    const qsizetype nul = out.indexOf(QChar(u'\0'));
    if (nul >= 0)
        out.truncate(nul);
    if (out.contains(u'\r')) {
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out.replace(u'\r', u'\n');
    }
    return out;
}

void Memo::setText(const QString &text)
{
    const QString value = normalized(text);
    if (value == toPlainText())
        return;
    setPlainText(value);
}
