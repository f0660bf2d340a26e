/* SPDX-License-Identifier: GPL-3.0-or-later */
// The "more tools" page: other disk tools that run on this system (health, partitioning,
// benchmark), each with a link to its Debian package, and the command that installs them.
#pragma once

#include <QWidget>

class QPushButton;

class moreToolsWidget : public QWidget {
    Q_OBJECT

public:
    explicit moreToolsWidget(QWidget *parent = nullptr);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();

private:
    void setupUi();
    void openLink(int row);

    QPushButton *m_linkBts[4] = {};
};
