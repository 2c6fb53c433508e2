/*
 * Fills a hidden bar with a message and one button per answer, and hides it again when an answer
 * is chosen or dismiss is called.
 */
#include "app/NoticeBar.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

NoticeBar::NoticeBar(const QString &accessibleName, QWidget *parent)
    : QFrame(parent)
    , m_message(new QLabel(this))
    , m_layout(new QHBoxLayout(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    m_layout->setContentsMargins(6, 3, 6, 3);
    m_message->setAccessibleName(accessibleName);
    m_message->setWordWrap(true);
    // Reachable by Tab, so that a screen reader's user can read it again.
    m_message->setFocusPolicy(Qt::TabFocus);
    m_message->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_layout->addWidget(m_message, 1);
    hide();
}

void NoticeBar::showNotice(const QString &message, std::vector<Answer> answers)
{
    // deleteLater, since an answer may call showNotice while its own button is still sending
    // clicked: the button and the closure that is running must outlive this call.
    for (QPushButton *button : m_buttons)
        button->deleteLater();
    m_buttons.clear();
    // The answers are reached by Tab right after the message, wherever the bar's place is.
    QWidget *previous = m_message;
    for (Answer &answer : answers) {
        auto *button = new QPushButton(answer.text, this);
        button->setAccessibleName(answer.text);
        connect(button, &QPushButton::clicked, this, [this, run = std::move(answer.run)] {
            dismiss();
            if (run)
                run();
        });
        m_layout->addWidget(button);
        m_buttons.push_back(button);
        // Chains the Tab order: message to first button, first to second, and so on.
        setTabOrder(previous, button);
        previous = button;
    }
    setMessage(message);
    show();
}

void NoticeBar::setMessage(const QString &message)
{
    // An unchanged text ends here, so that assistive technology gets no event for it.
    if (m_message->text() == message)
        return;
    m_message->setText(message);
    QAccessibleEvent event(m_message, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void NoticeBar::dismiss()
{
    hide();
}
