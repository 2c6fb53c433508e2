#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the window (app/resources), bitmaps drawn on magenta: the colour of the
// bottom-left pixel is transparent.
QPixmap loadPicture(); // 16x16: an open folder with an arrow pointing into it
QPixmap savePicture(); // 16x16: a diskette
QIcon programIcon(); // 32x32, 16 colours; the installed icons are drawn from the same picture
