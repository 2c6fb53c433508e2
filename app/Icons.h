#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the window, drawn on magenta, which is transparent.
QPixmap loadPicture(); // 16x16: an open folder with an arrow pointing into it
QPixmap savePicture(); // 16x16: a diskette
QIcon programIcon(); // 32x32
