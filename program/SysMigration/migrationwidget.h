// The migration page: clones the system disk onto another drive.
#pragma once

#include "MainWindow/mywidget.h"

class MigrationWidget : public myWidget {
    Q_OBJECT

public:
    explicit MigrationWidget(QWidget *parent = nullptr);
};
