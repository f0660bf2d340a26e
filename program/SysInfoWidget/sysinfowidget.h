// The system-information page: a summary of the host computer.
#pragma once

#include <QWidget>

class sysInfoWidget : public QWidget {
    Q_OBJECT

public:
    explicit sysInfoWidget(QWidget *parent = nullptr);
};
