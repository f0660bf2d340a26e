// The S.M.A.R.T. page: the current drive's attribute table.
#pragma once

#include <QWidget>

class smartWidget : public QWidget {
    Q_OBJECT

public:
    explicit smartWidget(QWidget *parent = nullptr);
};
