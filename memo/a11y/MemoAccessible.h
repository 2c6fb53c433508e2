#pragma once

#include <QAccessibleWidget>

class Memo;
class MemoEditor;

// A memo as assistive technology meets it: an editable multi-line text with the text and
// editable-text interfaces. Offsets are UTF-16 units of the memo's text, line breaks counted
// with their bytes (CR LF is two), as QString counts them; the memo's per-block sums answer
// them without reading the text from its start. Text, caret and selection are read from the
// memo's editor; changes go through the memo, which shows and reports them.
class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface
{
public:
    explicit MemoAccessible(Memo *memo);

    // Registers the factory that gives every Memo this interface (once per process), at the
    // program's start-up. The memo itself knows nothing of it: it posts its changes through
    // QAccessible::updateAccessibility.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // Besides the focus, "ShowMenu" opens the memo's context menu at the caret (as Shift+F10 does).
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const override;
    QString textAfterOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const override;
    QString textAtOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    struct Range {
        qint64 start = 0;
        qint64 end = 0;
    };
    Memo *memo() const;
    const MemoEditor &editor() const;
    Range boundaryAt(qint64 offset, QAccessible::TextBoundaryType type) const;
};
