// Building blocks of the hand-written forms: a named child at a fixed place with its style sheet.
#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

QLabel *makeLabel(const QString &name, const QRect &geometry, const QString &style, QWidget *parent);
// The same, showing text.
QLabel *makeLabel(const QString &name, const QRect &geometry, const QString &style, const QString &text,
                  QWidget *parent);
QPushButton *makeButton(const QString &name, const QString &text, const QRect &geometry, const QString &style,
                        QWidget *parent);
