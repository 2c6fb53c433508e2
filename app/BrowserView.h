#pragma once

#include <QWidget>

// The embedded browser (wbHTML). Placeholder until the preview lands.
class BrowserView : public QWidget
{
    Q_OBJECT
public:
    explicit BrowserView(QWidget *parent = nullptr) : QWidget(parent) {}
};
