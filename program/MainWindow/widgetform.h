/* SPDX-License-Identifier: GPL-3.0-or-later */
// Building blocks of the hand-written forms: a named child at a fixed place with its style sheet.
#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

QLabel *makeLabel(const QString &name, const QRect &geometry, const QString &style, QWidget *parent);
// The same, showing text.
QLabel *makeLabel(const QString &name, const QRect &geometry, const QString &style, const QString &text,
                  QWidget *parent);
QPushButton *makeButton(const QString &name, const QString &text, const QRect &geometry, const QString &style,
                        QWidget *parent);
// The style of a rounded white button with a picture per state (":/<image>.png", "1.png" when
// hovered, "2.png" when pressed); the pictures are the button's size with the icon at their left,
// and the padding keeps the centred text (longer in English and Korean) clear of it.
QString iconButtonStyle(const QString &image);
// The title of a page: 22 px bold, #444444.
QLabel *makePageTitle(const QString &text, const QRect &geometry, QWidget *parent);
// A progress bar without text, from 0 to maximum, starting at 0.
QProgressBar *makeProgressBar(const QString &name, const QRect &geometry, int maximum, const QString &style,
                              QWidget *parent);
