// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgetform.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// The parent owns the label and deletes it; with a null parent that duty falls to the caller. The
// style has no effect on siblings, since it is set on the label itself.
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
    // Delegates to the overload without text, so both kinds of label are set up alike.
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

// Expects three resources sharing a base name: "save" would use ":/save.png", ":/save1.png" when
// hovered and ":/save2.png" when pressed.
QString iconButtonStyle(const QString &image)
{
    const QString normal = QStringLiteral(":/") + image + QStringLiteral(".png");
    const QString hover = QStringLiteral(":/") + image + QStringLiteral("1.png");
    const QString pressed = QStringLiteral(":/") + image + QStringLiteral("2.png");
    // The pressed rule must follow the hover rule: a button pressed with the mouse is usually
    // hovered as well, both rules then match with equal weight, and the later one wins.
    return QStringLiteral("QPushButton{background-color: rgb(255, 255, 255);border-radius: 10px;border: none;"
                          "font-size: 14px;color: #444444;padding-left: 30px;background-image: url(%1);}"
                          "QPushButton:hover{background-image: url(%2);color: #1289FF;}"
                          "QPushButton:pressed{background-image: url(%3);color: #1400E0;}")
        .arg(normal, hover, pressed);
}

QLabel *makePageTitle(const QString &text, const QRect &geometry, QWidget *parent)
{
    QLabel *label = makeLabel(
        QStringLiteral("label"), geometry,
        QStringLiteral("font-size: 22px;\nfont-weight:bold;\nline-height: 22px;\ncolor: #444444;\nborder:0px;"), text,
        parent);
    QFont font = label->font();
    font.setBold(true);
    font.setWeight(75);
    label->setFont(font);
    // The geometries fit the Chinese titles; a longer translation widens its label.
    label->ensurePolished();
    // The width is measured after ensurePolished() has applied the style sheet, so the hint
    // reflects the 22px bold text. With a geometry 121 wide, a hint of 180 widens the label to
    // 180, while a hint of 100 leaves it at 121. The left edge and the height never change.
    if (label->sizeHint().width() > geometry.width()) {
        label->resize(label->sizeHint().width(), geometry.height());
    }
    return label;
}

QProgressBar *makeProgressBar(const QString &name, const QRect &geometry, int maximum, const QString &style,
                              QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setGeometry(geometry);
    // A maximum of 0 would make the range empty, which Qt displays as a busy indicator rather than
    // as progress.
    bar->setRange(0, maximum);
    // A new QProgressBar holds a value below its minimum, meaning no progress yet; this gives it a
    // real starting value of 0.
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setStyleSheet(style);
    return bar;
}
