#include "update/updatewidget.h"

#include "MainWindow/pageplaceholder.h"

updateWidget::updateWidget(QWidget *parent) : QWidget(parent)
{
    buildPagePlaceholder(this, "updateWidget", tr("更新升级"));
}
