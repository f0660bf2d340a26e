// SPDX-License-Identifier: GPL-3.0-or-later
#include "maskwidget.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>

MaskWidget::MaskWidget(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The native window exists before any dialog's, so that a window system that stacks new
    // windows on top (X without a window manager) never puts the mask above the dialog.
    winId();
    qApp->installEventFilter(this);
}

void MaskWidget::setDialogNames(QStringList dialogNames)
{
    if (m_dialogNames != dialogNames) {
        m_dialogNames = dialogNames;
    }
}

bool MaskWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && m_dialogNames.contains(watched->objectName())) {
        m_shown.removeAll(QPointer<QObject>());
        m_shown.removeAll(watched);
        if (type == QEvent::Show) {
            m_shown.append(watched);
            show();
            // The dialog stays above the mask wherever the window system put the mask.
            if (auto *dialog = qobject_cast<QWidget *>(watched)) {
                QTimer::singleShot(0, dialog, [dialog]() { dialog->raise(); });
            }
        } else if (m_shown.isEmpty()) {
            hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MaskWidget::showEvent(QShowEvent *event)
{
    if (parentWidget() != nullptr) {
        setGeometry(parentWidget()->geometry());
    }
    QWidget::showEvent(event);
}

void MaskWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 0, 0, 50));
    painter.setPen(QColor(QStringLiteral("#E4E4E4")));
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 10, 10);
}
