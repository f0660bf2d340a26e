// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow/keyboardfocus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

namespace {

const char kProperty[] = "keyboardFocus";

void showRing(QPushButton *button, bool on)
{
    if (button->property(kProperty).toBool() == on) {
        return;
    }
    const QString rule = QLatin1String(KeyboardFocus::ringRule());
    // Pages set their buttons' style sheets again as their state changes: the rule is added back.
    if (on && !button->styleSheet().contains(rule)) {
        QString sheet = button->styleSheet();
        // Bare declarations (no selector) are only valid alone: given the universal selector they
        // mean the same beside the rule.
        if (!sheet.trimmed().isEmpty() && !sheet.contains(QLatin1Char('{'))) {
            sheet = QStringLiteral("*{") + sheet + QStringLiteral("}");
        }
        button->setStyleSheet(sheet + rule);
    }
    button->setProperty(kProperty, on);
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

bool fromKeyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

KeyboardFocus::~KeyboardFocus()
{
    qApp->removeEventFilter(this);
}

const char *KeyboardFocus::ringRule()
{
    return "QPushButton[keyboardFocus=\"true\"]{border: 2px solid #2D2D2D;}";
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish) {
        // Tab leaves a table for the next control instead of walking its cells.
        if (auto *view = qobject_cast<QAbstractItemView *>(watched)) {
            view->setTabKeyNavigation(false);
        }
        return false;
    }
    if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::KeyPress) {
        return false;
    }
    auto *button = qobject_cast<QPushButton *>(watched);
    if (button == nullptr) {
        return false;
    }
    if (type == QEvent::FocusIn) {
        showRing(button, fromKeyboard(static_cast<QFocusEvent *>(event)->reason()));
    } else if (type == QEvent::FocusOut) {
        showRing(button, false);
    } else {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button->hasFocus() && button->isEnabled() &&
            qobject_cast<QDialog *>(button->window()) == nullptr) {
            button->click();
            return true;
        }
    }
    return false;
}
