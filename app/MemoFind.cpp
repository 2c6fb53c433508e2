/*
 * Shows a find bar as a child of its memo and leaves the searching to the memo: Enter, F3 and the
 * other find keys end as calls on it. The line number prompt below stands apart from the bar and
 * asks either a replacement function, when one is set, or Qt's dialog.
 */
#include "app/MemoFind.h"

#include "app/Memo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <climits>

MemoFindBar::MemoFindBar(Memo *memo)
    : QFrame(memo)
    , m_memo(memo)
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
    // returnPressed carries no modifiers, so Shift is read from the application's keyboard state.
    connect(m_field, &QLineEdit::returnPressed, this,
        [this] { m_memo->findNext(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    // textEdited comes only from the user's typing; text set by the program leaves the message
    // standing.
    connect(m_field, &QLineEdit::textEdited, this, [this] { setNotFound(false); });
    hide();
}

void MemoFindBar::setNotFound(bool notFound)
{
    m_message->setText(notFound ? QStringLiteral("Teksti ei leitud") : QString());
}

void MemoFindBar::keyPressEvent(QKeyEvent *event)
{
    // What the field leaves (Enter among them, after it has found) must not reach the memo as
    // typing; only the find keys go on.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape)
        m_memo->closeFindBar();
    else if (event->key() == Qt::Key_F3)
        m_memo->findNext(mods & Qt::ShiftModifier);
    else if (event->key() == Qt::Key_G && mods == Qt::ControlModifier)
        m_memo->askLineNumber();
    else if (event->key() == Qt::Key_F && mods == Qt::ControlModifier)
        m_memo->showFindBar();
    event->accept();
}

namespace sulvana {

namespace {

LinePromptFn &linePromptSeam()
{
    static LinePromptFn seam;
    return seam;
}

} // namespace

void setLinePromptSeam(LinePromptFn fn)
{
    linePromptSeam() = std::move(fn);
}

std::optional<qint64> promptForLine(QWidget *parent, qint64 current, qint64 last)
{
    // The replacement's answer is returned as it is, with no check against last.
    if (linePromptSeam())
        return linePromptSeam()(parent, current, last);
    bool ok = false;
    // The dialog works in int, so larger values are cut to INT_MAX: a last of 3000000000 becomes
    // 2147483647.
    const int line = QInputDialog::getInt(parent, QStringLiteral("Mine reale"), QStringLiteral("Rea number:"),
        int(std::min<qint64>(current, INT_MAX)), 1, int(std::min<qint64>(last, INT_MAX)), 1, &ok);
    // On cancel getInt returns the starting value, so only ok tells that from an answer.
    if (!ok)
        return std::nullopt;
    return line;
}

} // namespace sulvana
