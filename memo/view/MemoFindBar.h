#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;

// The find bar of a memo: "Otsi" and a field; Enter or F3 asks for the next match, Shift+Enter
// or Shift+F3 for the previous one, Esc for the bar to close. It lives inside the memo, below
// its text, and takes no room while closed. It only asks, through its signals: the memo owns
// the search.
class MemoFindBar : public QFrame
{
    Q_OBJECT
public:
    explicit MemoFindBar(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *message() const { return m_message; }
    // "Teksti ei leitud", or nothing.
    void setNotFound(bool notFound);

signals:
    void findRequested(bool backward);
    void closeRequested();
    // Ctrl+F and Ctrl+G pressed in the bar: the memo's own keys.
    void findBarRequested();
    void lineRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_field;
    QLabel *m_message;
};
