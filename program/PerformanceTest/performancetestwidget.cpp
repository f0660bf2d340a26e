#include "PerformanceTest/performancetestwidget.h"

#include "MainWindow/pageplaceholder.h"

PerformanceTestWidget::PerformanceTestWidget(QWidget *parent) : myWidget(parent)
{
    buildPagePlaceholder(this, "PerformanceTestWidget", tr("性能测试"));
}
