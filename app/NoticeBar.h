#pragma once

#include <QFrame>
#include <QString>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;

// A bar above a page that says something the user may act on ("the page wants to load from the
// network", "the document names a stylesheet"), with a button per answer. It takes no room while
// hidden. A button's answer hides the bar before it runs, so that the answer may show it again.
class NoticeBar : public QFrame
{
    Q_OBJECT
public:
    struct Answer {
        QString text; // the button's caption, also its accessible name
        std::function<void()> run;
    };

    // accessibleName names the bar's message for assistive technology ("Võrguteade", ...).
    explicit NoticeBar(const QString &accessibleName, QWidget *parent = nullptr);

    // Shows the message with these answers, replacing whatever the bar said.
    void showNotice(const QString &message, std::vector<Answer> answers);
    // Changes the message only, keeping the answers (a count that grows, say).
    void setMessage(const QString &message);
    void dismiss();

    QLabel *message() const { return m_message; }
    // The answers' buttons, in the order given.
    const std::vector<QPushButton *> &buttons() const { return m_buttons; }

private:
    QLabel *m_message;
    QHBoxLayout *m_layout;
    std::vector<QPushButton *> m_buttons;
};
