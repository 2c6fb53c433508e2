#pragma once

#include "memo/edit/MemoEditor.h"
#include "memo/text/MemoText.h"
#include "memo/view/LinePrompt.h"
#include "memo/view/MemoMatchCount.h"
#include "memo/view/MemoNotices.h"
#include "memo/view/MemoRenderer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

class QMenu;
class QVariantAnimation;
class MemoFindBar;
class MemoLineNumbers;

// A memo: an editable plain text with both scroll bars and no wrapping, built for texts of a
// hundred megabytes and more (only the visible lines, and only their visible slices, are ever
// measured or drawn). Its text keeps the bytes it is given: CR LF, LF and a lone CR each end a
// line and stay as they were; the text ends at its first NUL; Enter types LF. Tab and Shift+Tab
// move the focus on, and Ctrl+Tab is left to the window. Ctrl+F opens a find bar, F3 and Shift+F3
// find again, Ctrl+G asks for a line to go to, Shift+F10 opens the context menu at the caret. The
// text is drawn in a fixed-pitch face of the memo's font size, optionally with XML highlighting.
// The editing itself (caret, selection, moves, edits, undo, search) is its MemoEditor's; the
// memo draws it and maps keys, mouse and menu onto it. The line numbers stand in a margin of
// their own (on unless turned off), the caret's line is drawn on a faint band, and a line jumped
// to (go to line, a match found) flashes for a moment.
class Memo : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit Memo(QWidget *parent = nullptr);
    ~Memo() override;

    using Highlighting = MemoRenderer::Highlighting;
    void setHighlighting(Highlighting highlighting);
    Highlighting highlighting() const { return m_renderer.highlighting(); }
    // Whether the text is drawn highlighted now (XmlWhenMarkup: when it starts with a tag).
    bool highlighted() const { return m_renderer.highlighted(document()); }

    // The whole text as UTF-8, without a line break added after the last line.
    QByteArray utf8Text() const { return m_editor.text().utf8(); }
    // Replaces the whole text; an equal text leaves the memo alone (caret and scroll stay).
    void setUtf8Text(const QByteArray &utf8);
    QString text() const { return QString::fromUtf8(utf8Text()); }
    void setText(const QString &text) { setUtf8Text(text.toUtf8()); }
    static QString normalized(const QString &text);

    const MemoText &document() const { return m_editor.text(); }
    const MemoEditor &editor() const { return m_editor; }
    MemoPos cursorPosition() const { return m_editor.caret(); }
    MemoPos selectionAnchor() const { return m_editor.anchor(); }
    // Moves the caret (the selection collapses) and scrolls it into view.
    void setCursorPosition(MemoPos pos);
    void setSelection(MemoPos anchor, MemoPos caret);
    bool hasSelection() const { return m_editor.hasSelection(); }
    QString selectedText() const;
    // Where the caret stands at pos, in the viewport's coordinates.
    QRect cursorRect(MemoPos pos) const;
    // The place nearest to a point of the viewport.
    MemoPos positionAt(QPoint viewportPoint) const { return posAt(viewportPoint); }
    // Scrolls pos into view; a place out of view comes to the middle of the memo.
    void scrollTo(MemoPos pos);
    // Replaces [from, to) as an edit of the user would (undo step, notifications).
    void replaceRange(MemoPos from, MemoPos to, QByteArrayView utf8);

    // The caret to the start of a line (1-based, clamped), the line brought into view and
    // flashed.
    void goToLine(qint64 line);
    // Selects the next (or previous) match of the find bar's search, wrapping around the text,
    // and flashes its line; false when there is none ("Teksti ei leitud" shows in the bar) or
    // the search is not valid (the bar says why). With the bar open, the bar shows the match's
    // place among all ("3/17"), counted between events.
    bool findNext(bool backward = false);
    void showFindBar();
    void closeFindBar();
    // The bar, once opened.
    MemoFindBar *findBar() const { return m_findBar; }
    // Ctrl+G: asks for a line number and goes there.
    void askLineNumber();
    // What Ctrl+G asks through: the go-to-line dialog unless set (the window passes its own).
    void setLinePrompt(sulvana::LinePromptFn prompt) { m_linePrompt = std::move(prompt); }
    // Undo, Redo, Cut, Copy, Paste, Delete and Select All; the caller owns the menu.
    QMenu *createStandardContextMenu();
    // The menu the memo opens (right click, the menu key, Shift+F10): the standard one, then the
    // actions added to the memo (QWidget::addAction) after a separator; the caller owns it.
    QMenu *createContextMenu();

    // The margin with the line numbers: shown unless turned off (the menu's "Reanumbrid").
    bool lineNumbersShown() const { return m_lineNumbersShown; }
    void setLineNumbersShown(bool shown);
    // The margin, a widget beside the viewport (hidden while turned off).
    QWidget *lineNumbers() const;
    // Flashes a line for a moment (once the memo is shown, when it is hidden now).
    void flashLine(qsizetype line);
    // The line flashing now, or -1.
    qsizetype flashingLine() const;
    // Room between the viewport's top and left edges and the text.
    static constexpr int kInset = 4;

signals:
    void lineNumbersShownChanged(bool shown);

public slots:
    void selectAll();
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();
    void deleteSelection();

signals:
    // The text has changed: an edit, an undo or redo, or a new text set.
    void textChanged();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Where caret and text stood before an operation of the editor, to show what it changed.
    struct Before {
        MemoPos anchor;
        MemoPos caret;
        quint64 revision = 0;
    };
    Before before() const { return { m_editor.anchor(), m_editor.caret(), m_editor.text().revision() }; }
    template <typename Operation> void perform(Operation operation);
    void showChange(const Before &before);

    void updateFont();
    void updateScrollBars();
    void widen(qint64 columns);
    int visibleLines() const;
    qreal xOf(MemoPos pos) const;
    MemoPos posAt(QPoint viewportPoint) const;
    QRect caretRect() const { return cursorRect(m_editor.caret()); }

    void moveCaret(MemoEditor::Move move, bool select);
    void ensureCaretVisible();
    void restartBlink();
    void updateMargins();
    // A click on a line's number: the caret to the line's start.
    void lineNumberClicked(qsizetype line, bool select);
    QColor currentLineColor() const;
    void showMatchCount();
    void forgetSearch();

    MemoRenderer m_renderer;
    MemoEditor m_editor { &m_renderer.columns() };
    MemoNotices m_notices { this };
    qint64 m_widest = 0; // cells of the widest line known
    QString m_preedit;
    bool m_caretShown = false;
    bool m_dragging = false;
    QPoint m_dragPoint;
    QBasicTimer m_blink;
    QBasicTimer m_dragScroll;
    MemoFindBar *m_findBar = nullptr;
    bool m_scrollOnShow = false;
    sulvana::LinePromptFn m_linePrompt = sulvana::promptForLine;
    MemoLineNumbers *m_lineNumbers = nullptr;
    bool m_lineNumbersShown = true;
    QVariantAnimation *m_flash = nullptr;
    qsizetype m_flashLine = -1;
    bool m_flashOnShow = false;
    MemoMatchCount m_count;

    friend class MemoLineNumbers;
};
