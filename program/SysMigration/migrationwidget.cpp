#include "SysMigration/migrationwidget.h"

#include "MainWindow/pageplaceholder.h"

MigrationWidget::MigrationWidget(QWidget *parent) : myWidget(parent)
{
    buildPagePlaceholder(this, "MigrationWidget", tr("系统迁移"));
}
