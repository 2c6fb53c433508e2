#pragma once

#include <QFont>
#include <QRawFont>
#include <QWidget>

#include <array>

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
    // The digits' glyphs of the memo's face, so that a page of numbers is one glyph run
    // rather than a text layout per number.
    bool prepareDigits(const QFont &font);

    Memo *m_memo;
    QFont m_digitsFont;
    QRawFont m_raw;
    std::array<quint32, 10> m_digits {};
    bool m_digitsKnown = false;
};
