#include "widgetform.h"

#include <QLabel>
#include <QPushButton>

QLabel *makeLabel(const QString &name, const QRect &geometry, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setStyleSheet(style);
    return label;
}

QLabel *makeLabel(const QString &name, const QRect &geometry, const QString &style, const QString &text,
                  QWidget *parent)
{
    QLabel *label = makeLabel(name, geometry, style, parent);
    label->setText(text);
    return label;
}

QPushButton *makeButton(const QString &name, const QString &text, const QRect &geometry, const QString &style,
                        QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setStyleSheet(style);
    return button;
}
