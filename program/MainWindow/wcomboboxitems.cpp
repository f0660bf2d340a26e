// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcomboboxitems.h"

#include <QDebug>
#include <QVBoxLayout>

#include "debuglog.h"
#include "disktext.h"
#include "globalmap.h"
#include "wcomboboxitem.h"

wComboBoxItems::wComboBoxItems(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("wComboBoxItems"));
    setStyleSheet(QStringLiteral("border-radius: 10px;background: #FFFFFF;border: 1px solid #E4E8F1;"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void wComboBoxItems::refreshDisks()
{
    qDeleteAll(m_items);
    m_items.clear();

    const GlobalMap *map = GlobalMap::instance();
    const int n = map != nullptr ? map->disks.size() : 0;
    if (n < 2) {
        return;
    }
    auto *content = new QWidget;
    content->resize(386, 50 * n);
    auto *layout = new QVBoxLayout(content);
    const uint current = map->currentIndex;
    for (int i = 0; i < n; ++i) {
        auto *item = new wComboBoxItem(static_cast<uint>(i), current, content);
        if (item->setText(driveText(tr("物理磁盘%1 %2"), i))) {
            qCDebug(lcTarnwell) << "metrics.width(text) > m_textLabb->width()";
        }
        m_items.append(item);
        layout->addWidget(item);
        connect(item, &wComboBoxItem::sigCheckedItemChange, this, &wComboBoxItems::sigCheckedItemChange);
        connect(item, &wComboBoxItem::sigCheckedItemChange, this, &QWidget::hide);
        connect(this, &wComboBoxItems::sigCheckedItemChange, item, &wComboBoxItem::checkedItemChange);
    }
    emit sigCheckedItemChange(current);
    // The previous content widget goes with this.
    setWidget(content);
}
