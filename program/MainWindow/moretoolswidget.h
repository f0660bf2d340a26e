// The "more tools" page: other makers' disk tools, each with a link to its download page.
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
