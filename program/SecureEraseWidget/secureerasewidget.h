// The secure erase page: erases every byte of a drive other than the system disk.
#pragma once

#include "MainWindow/mywidget.h"

class secureEraseWidget : public myWidget {
    Q_OBJECT

public:
    explicit secureEraseWidget(QWidget *parent = nullptr);
};
