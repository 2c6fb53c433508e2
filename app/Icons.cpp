#include "app/Icons.h"

#include <QBitmap>
#include <QImage>

// The resources live in a static library: nothing else would pull them into the program. Outside
// any namespace, as the resource's own init function is.
static void initPictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QPixmap keyedPicture(const QString &name)
{
    initPictures();
    const QImage image(QStringLiteral(":/pictures/") + name);
    if (image.isNull())
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
    return pixmap;
}

} // namespace

QPixmap loadPicture()
{
    return keyedPicture(QStringLiteral("load.bmp"));
}

QPixmap savePicture()
{
    return keyedPicture(QStringLiteral("save.bmp"));
}

QIcon programIcon()
{
    return QIcon(keyedPicture(QStringLiteral("sulvana.bmp")));
}
