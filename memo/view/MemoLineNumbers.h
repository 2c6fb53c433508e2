#pragma once

#include <QWidget>

class Memo;

// The margin left of a memo's text with the numbers of the lines in view, the caret's one
// stronger. The numbers are no part of the text: the margin is a widget of its own beside the
// memo's viewport, so selection, copying, columns and the accessible text never see it. A
// click puts the caret at the start of the line clicked (Shift: the selection to it).
class MemoLineNumbers : public QWidget
{
    Q_OBJECT
public:
    explicit MemoLineNumbers(Memo *memo);

    // The width the numbers of a text of `lines` lines take.
    int widthFor(qsizetype lines) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Memo *m_memo;
};
