#include "Smart/smartwidget.h"

#include "MainWindow/pageplaceholder.h"

smartWidget::smartWidget(QWidget *parent) : QWidget(parent)
{
    buildPagePlaceholder(this, "smartWidget", tr("S.M.A.R.T信息"));
}
