// The performance test page: sequential and random read and write speed of the current drive.
#pragma once

#include "MainWindow/mywidget.h"

class PerformanceTestWidget : public myWidget {
    Q_OBJECT

public:
    explicit PerformanceTestWidget(QWidget *parent = nullptr);
};
