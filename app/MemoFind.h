#pragma once

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class Memo;

// The find bar of a memo: "Otsi" and a field; Enter or F3 finds the next match, Shift+Enter
// or Shift+F3 the previous one, Esc closes the bar. It lives inside the memo, below its text,
// and takes no room while closed.
class MemoFindBar : public QFrame
{
    Q_OBJECT
public:
    explicit MemoFindBar(Memo *memo);

    QLineEdit *field() const { return m_field; }
    QLabel *message() const { return m_message; }
    // "Teksti ei leitud", or nothing.
    void setNotFound(bool notFound);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Memo *m_memo;
    QLineEdit *m_field;
    QLabel *m_message;
};

namespace sulvana {

// The go-to-line prompt ("Mine reale", "Rea number:"): the chosen line (1-based) or nothing
// when cancelled. Tests replace the dialog through setLinePromptSeam; a null function
// restores it.
using LinePromptFn = std::function<std::optional<qint64>(QWidget *parent, qint64 current, qint64 last)>;
void setLinePromptSeam(LinePromptFn fn);
std::optional<qint64> promptForLine(QWidget *parent, qint64 current, qint64 last);

} // namespace sulvana
