/*
 * Builds the find bar's widgets and turns what the user does in them into signals; no text is
 * searched here. Typing or turning a toggle first wipes the old message and then emits, so a
 * listener may answer at once through setMatches(), setCounting() or setError(). m_needle is a
 * copy of the field's text: needle() refreshes it while the bar is visible, dismiss() takes it
 * before hiding, and open() falls back on it when the field is empty.
 */
#include "memo/view/MemoFindBar.h"

#include <QAccessible>
#include <QCheckBox>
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
    const auto toggle = [&](const QString &text) {
        auto *box = new QCheckBox(text, this);
        box->setAccessibleName(text);
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] {
            setNotFound(false);
            emit optionsChanged();
        });
        return box;
    };
    m_case = toggle(QStringLiteral("T\u00f5stutundlik"));
    m_case->setChecked(true);
    m_word = toggle(QStringLiteral("Terve s\u00f5na"));
    m_regex = toggle(QStringLiteral("Regulaaravaldis"));
    layout->addWidget(m_message);
    setFocusProxy(m_field);
    // returnPressed carries no modifiers, so Shift is read from the application's keyboard state.
    connect(m_field, &QLineEdit::returnPressed, this,
        [this] { emit findRequested(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(m_field, &QLineEdit::textEdited, this, [this] { setNotFound(false); });
    // Connected after the line above because slots run in the order of connection: a result shown
    // in answer to needleEdited would otherwise be wiped straight away.
    connect(m_field, &QLineEdit::textEdited, this, &MemoFindBar::needleEdited);
    // Hidden explicitly, so that showing the parent does not bring the bar up with it.
    hide();
}

void MemoFindBar::setNotFound(bool notFound)
{
    m_message->setText(notFound ? QStringLiteral("Teksti ei leitud") : QString());
    // Back to the neutral name, so that the next tell() sees a change even when its text is the
    // one told last.
    if (m_message->accessibleName() != kMessageName)
        m_message->setAccessibleName(kMessageName);
}

void MemoFindBar::setMatches(int active, int total)
{
    tell(total > 0 ? QStringLiteral("%1/%2").arg(active).arg(total) : QStringLiteral("Teksti ei leitud"));
}

void MemoFindBar::tell(const QString &text)
{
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

void MemoFindBar::setCounting(int active)
{
    // Not read out: the count follows in a moment.
    m_message->setText(active > 0 ? QStringLiteral("%1/\u2026").arg(active) : QStringLiteral("\u2026"));
}

void MemoFindBar::setError(const QString &error)
{
    tell(error);
}

void MemoFindBar::offerOptions(bool caseSensitive, bool wholeWord, bool regex)
{
    const auto offer = [](QCheckBox *box, bool offered) {
        // Unchecked before it is hidden, so that options() does not report a choice the user
        // cannot see; if the box was on, this emits optionsChanged. Offering it again does not
        // check it again.
        if (!offered)
            box->setChecked(false);
        box->setVisible(offered);
    };
    offer(m_case, caseSensitive);
    offer(m_word, wholeWord);
    offer(m_regex, regex);
}

MemoSearch::Options MemoFindBar::options() const
{
    return { m_case->isChecked(), m_word->isChecked(), m_regex->isChecked() };
}

void MemoFindBar::open(const QString &selection)
{
    // A visible bar keeps what is typed in it, whatever is selected in the memo. setText() does
    // not emit textEdited, so filling the field here sends no needleEdited.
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
    // The focused field reports Enter itself through returnPressed; without the focus test below,
    // one press could ask for two searches.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape)
        emit closeRequested();
    else if (event->key() == Qt::Key_F3 || (enter && !m_field->hasFocus()))
        emit findRequested(mods & Qt::ShiftModifier); // Enter on a toggle finds as in the field
    else if (event->key() == Qt::Key_G && mods == Qt::ControlModifier)
        emit lineRequested();
    else if (event->key() == Qt::Key_F && mods == Qt::ControlModifier)
        emit findBarRequested();
    event->accept();
}
