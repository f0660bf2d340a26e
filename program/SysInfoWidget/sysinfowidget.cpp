#include "SysInfoWidget/sysinfowidget.h"

#include "MainWindow/pageplaceholder.h"

sysInfoWidget::sysInfoWidget(QWidget *parent) : QWidget(parent)
{
    buildPagePlaceholder(this, "sysInfoWidget", tr("系统信息"));
}
