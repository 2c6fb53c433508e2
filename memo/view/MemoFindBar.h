#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;

// The find bar of a memo: "Otsi" and a field; Enter or F3 asks for the next match, Shift+Enter
// or Shift+F3 for the previous one, Esc for the bar to close. It lives inside the memo, below
// its text, and takes no room while closed. It only asks, through its signals: the memo owns
// the search. Closed, it keeps the text it was closed with, to be found again.
class MemoFindBar : public QFrame
{
    Q_OBJECT
public:
    explicit MemoFindBar(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *message() const { return m_message; }
    // "Teksti ei leitud", or nothing.
    void setNotFound(bool notFound);
    // Shows the bar with the field's text selected and focused: a newly opened bar's field
    // takes `selection` when there is one, an empty field the text last looked for.
    void open(const QString &selection);
    // Hides the bar, keeping its text.
    void dismiss();
    // What to look for: the field's text while the bar is open, else the one kept.
    QString needle();
    // For a search that counts its matches: "3/17" (the active one of all), "Teksti ei leitud"
    // when there are none. It becomes the message's accessible name, so a screen reader hears it.
    void setMatches(int active, int total);

signals:
    void findRequested(bool backward);
    void closeRequested();
    // Ctrl+F and Ctrl+G pressed in the bar: the memo's own keys.
    void findBarRequested();
    void lineRequested();
    // The user changed the field's text (typing, pasting, undoing): for a search as one types.
    void needleEdited(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_field;
    QLabel *m_message;
    QString m_needle;
};
