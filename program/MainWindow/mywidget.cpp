// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow/mywidget.h"

#include "MainWindow/wmessagedialog.h"
#include "globalmap.h"

bool myWidget::s_taskRunning = false;

myWidget::myWidget(QWidget *parent) : QWidget(parent) {}

bool myWidget::setTaskRunning(bool running)
{
    // Only a second claim is refused, leaving the flag as it was; a release passes even when
    // nothing runs.
    if (s_taskRunning && running) {
        wMessageDialog dialog(nullptr);
        dialog.setText(tr("当前有其他任务正在进行，无法进行本次操作"), 0);
        dialog.exec();
        return false;
    }
    s_taskRunning = running;
    // Without a map there are no refreshes to hold, and the flag alone is set.
    if (GlobalMap *map = GlobalMap::instance()) {
        map->setRefreshHeld(running);
    }
    return true;
}
