#include "memo/view/MemoFindBar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

MemoFindBar::MemoFindBar(QWidget *parent)
    : QFrame(parent)
    , m_field(new QLineEdit(this))
    , m_message(new QLabel(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *label = new QLabel(QStringLiteral("Otsi"), this);
    label->setBuddy(m_field);
    m_field->setAccessibleName(QStringLiteral("Otsi"));
    m_message->setAccessibleName(QStringLiteral("Otsing"));
    layout->addWidget(label);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_message);
    setFocusProxy(m_field);
    connect(m_field, &QLineEdit::returnPressed, this,
        [this] { emit findRequested(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(m_field, &QLineEdit::textEdited, this, [this] { setNotFound(false); });
    hide();
}

void MemoFindBar::setNotFound(bool notFound)
{
    m_message->setText(notFound ? QStringLiteral("Teksti ei leitud") : QString());
}

void MemoFindBar::open(const QString &selection)
{
    if (!selection.isEmpty() && !isVisible())
        m_field->setText(selection);
    else if (m_field->text().isEmpty())
        m_field->setText(m_needle);
    show();
    m_field->selectAll();
    m_field->setFocus();
}

void MemoFindBar::dismiss()
{
    m_needle = m_field->text();
    setNotFound(false);
    hide();
}

QString MemoFindBar::needle()
{
    if (isVisible())
        m_needle = m_field->text();
    return m_needle;
}

void MemoFindBar::keyPressEvent(QKeyEvent *event)
{
    // What the field leaves (Enter among them, after it has found) must not reach the memo as
    // typing; only the find keys go on.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape)
        emit closeRequested();
    else if (event->key() == Qt::Key_F3)
        emit findRequested(mods & Qt::ShiftModifier);
    else if (event->key() == Qt::Key_G && mods == Qt::ControlModifier)
        emit lineRequested();
    else if (event->key() == Qt::Key_F && mods == Qt::ControlModifier)
        emit findBarRequested();
    event->accept();
}
