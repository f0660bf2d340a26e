// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcomboboxitems.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "debuglog.h"
#include "disktext.h"
#include "globalmap.h"
#include "wcomboboxitem.h"

namespace {

constexpr int kRowsShown = 5;
constexpr int kScrollBarWidth = 8;

} // namespace

wComboBoxItems::wComboBoxItems(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("wComboBoxItems"));
    setStyleSheet(QStringLiteral("border-radius: 10px;background: #FFFFFF;border: 1px solid #E4E8F1;"));
    // A slim bar of the list's colours, with no arrows.
    verticalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical{border: none;background: #F3F6FC;width: %1px;margin: 0px;border-radius: 3px;}"
            "QScrollBar::handle:vertical{border: none;background: #B9C1D0;min-height: 30px;border-radius: 3px;}"
            "QScrollBar::add-line:vertical{height: 0px;border: none;background: none;subcontrol-position: bottom;"
            "subcontrol-origin: margin;}"
            "QScrollBar::sub-line:vertical{height: 0px;border: none;background: none;subcontrol-position: top;"
            "subcontrol-origin: margin;}"
            "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical{width: 0px;height: 0px;border: none;"
            "background: none;}"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{border: none;background: none;}")
            .arg(kScrollBarWidth));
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
    // More drives than rows shown: the list scrolls, and says so with a bar (rows are as high as
    // the list and its border, which alone would make one appear for five).
    setVerticalScrollBarPolicy(n > kRowsShown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Beside the bar where there is one, so that no row is cut on the right.
    verticalScrollBar()->ensurePolished();
    const int bar = n > kRowsShown ? verticalScrollBar()->sizeHint().width() : 0;
    content->resize(386 - 2 * frameWidth() - bar, 50 * n);
    auto *layout = new QVBoxLayout(content);
    const uint current = map->currentIndex;
    for (int i = 0; i < n; ++i) {
        auto *item = new wComboBoxItem(static_cast<uint>(i), current, content);
        if (item->setText(driveTextWithDevice(tr("物理磁盘%1 %2"), i))) {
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
    // A hidden list lays out its bars only when asked: the bar must follow the new policy before
    // the list is next shown.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &relayout);
}
