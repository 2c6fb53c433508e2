#pragma once

#include "memo/edit/MemoSearch.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;

// The find bar of a memo: "Otsi" and a field; Enter or F3 asks for the next match, Shift+Enter
// or Shift+F3 for the previous one, Esc for the bar to close. It lives inside the memo, below
// its text, and takes no room while closed. It only asks, through its signals: the memo owns
// the search. Closed, it keeps the text it was closed with, to be found again. Its toggles say
// how to look: with regard to case (on at first), whole words only, as a regular expression.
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

    // The find bar's toggles; a searcher that cannot do some of them hides them (off).
    QCheckBox *caseToggle() const { return m_case; }
    QCheckBox *wordToggle() const { return m_word; }
    QCheckBox *regexToggle() const { return m_regex; }
    void offerOptions(bool caseSensitive, bool wholeWord, bool regex);
    MemoSearch::Options options() const;
    // The search the bar asks for now.
    MemoSearch search() { return MemoSearch(needle(), options()); }
    // While the matches are being counted: "3/…", or "…" until the active one is reached (0).
    void setCounting(int active);
    // Why the search cannot be made (an invalid regular expression), read out as setMatches is.
    void setError(const QString &error);

signals:
    void findRequested(bool backward);
    void closeRequested();
    // Ctrl+F and Ctrl+G pressed in the bar: the memo's own keys.
    void findBarRequested();
    void lineRequested();
    // The user changed the field's text (typing, pasting, undoing): for a search as one types.
    void needleEdited(const QString &text);
    // A toggle was turned.
    void optionsChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tell(const QString &text);

    QLineEdit *m_field;
    QLabel *m_message;
    QString m_needle;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_word = nullptr;
    QCheckBox *m_regex = nullptr;
};
