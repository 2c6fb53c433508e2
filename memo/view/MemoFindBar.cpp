#include "memo/view/MemoFindBar.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString kMessageName = QStringLiteral("Otsing");

} // namespace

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
    m_message->setAccessibleName(kMessageName);
    layout->addWidget(label);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_message);
    setFocusProxy(m_field);
    connect(m_field, &QLineEdit::returnPressed, this,
        [this] { emit findRequested(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(m_field, &QLineEdit::textEdited, this, [this] { setNotFound(false); });
    connect(m_field, &QLineEdit::textEdited, this, &MemoFindBar::needleEdited);
    hide();
}

void MemoFindBar::setNotFound(bool notFound)
{
    m_message->setText(notFound ? QStringLiteral("Teksti ei leitud") : QString());
    if (m_message->accessibleName() != kMessageName)
        m_message->setAccessibleName(kMessageName);
}

void MemoFindBar::setMatches(int active, int total)
{
    const QString text
        = total > 0 ? QStringLiteral("%1/%2").arg(active).arg(total) : QStringLiteral("Teksti ei leitud");
    m_message->setText(text);
    // The name is what a screen reader reads out when it changes; the same count twice (one
    // match, found again) is told again.
    if (m_message->accessibleName() != text) {
        m_message->setAccessibleName(text);
    } else {
        QAccessibleEvent changed(m_message, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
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
