#include "app/Icons.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace {

const QColor kTransparent(255, 0, 255);

// Paints on a magenta canvas, then makes the colour of the bottom-left pixel transparent.
template <typename Paint> QPixmap picture(int size, Paint paint)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kTransparent);
    {
        QPainter p(&image);
        paint(p);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, size - 1), Qt::MaskInColor));
    return pixmap;
}

} // namespace

QPixmap loadPicture()
{
    return picture(16, [](QPainter &p) {
        const QColor outline(96, 64, 0), back(200, 150, 40), front(250, 210, 90);
        // back of the folder with its tab
        p.setPen(outline);
        p.setBrush(back);
        p.drawPolygon(QPolygon({ { 0, 4 }, { 1, 3 }, { 5, 3 }, { 6, 4 }, { 12, 4 }, { 12, 14 }, { 0, 14 } }));
        // open front leaf
        p.setBrush(front);
        p.drawPolygon(QPolygon({ { 0, 14 }, { 3, 8 }, { 15, 8 }, { 12, 14 } }));
        // green arrow pointing down into the folder
        const QColor arrow(0, 128, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(arrow);
        p.drawRect(9, 0, 3, 4);
        p.drawPolygon(QPolygon({ { 7, 4 }, { 14, 4 }, { 10, 8 } }));
    });
}

QPixmap savePicture()
{
    return picture(16, [](QPainter &p) {
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(40, 40, 120));
        p.drawPolygon(QPolygon({ { 0, 0 }, { 14, 0 }, { 15, 1 }, { 15, 15 }, { 0, 15 } }));
        // label
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(3, 1, 9, 6);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(4, 3, 11, 3);
        p.drawLine(4, 5, 11, 5);
        // shutter
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(4, 10, 7, 5);
        p.fillRect(8, 11, 2, 3, QColor(40, 40, 120));
    });
}

QIcon programIcon()
{
    return QIcon(picture(32, [](QPainter &p) {
        // a sheet of paper with a folded corner
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(255, 255, 255));
        p.drawPolygon(QPolygon({ { 4, 1 }, { 22, 1 }, { 28, 7 }, { 28, 30 }, { 4, 30 } }));
        p.drawPolyline(QPolygon({ { 22, 1 }, { 22, 7 }, { 28, 7 } }));
        // angle brackets: the XML in it
        QFont font(QStringLiteral("Sans"));
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0, 0, 128));
        p.drawText(QRect(4, 8, 24, 11), Qt::AlignCenter, QStringLiteral("</>"));
        // an arrow to the result
        p.setPen(QColor(128, 0, 0));
        p.drawLine(8, 24, 22, 24);
        p.drawLine(18, 21, 22, 24);
        p.drawLine(18, 27, 22, 24);
    }));
}
