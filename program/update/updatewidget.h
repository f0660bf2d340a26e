// The update page: the program's version and where to get updates.
#pragma once

#include <QWidget>

class updateWidget : public QWidget {
    Q_OBJECT

public:
    explicit updateWidget(QWidget *parent = nullptr);
};
