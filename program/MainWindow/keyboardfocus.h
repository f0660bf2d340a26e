/* SPDX-License-Identifier: GPL-3.0-or-later */
// Keyboard use of the program's buttons: the button reached with Tab shows a ring (a style sheet
// rule on the dynamic property "keyboardFocus", added to the button's own style sheet, which every
// button of the program has), and Enter or Return on the focused button clicks it, as Space does.
// Dialogs keep their own handling of Enter (the default button). Tab leaves tables and lists for
// the next control rather than walking their cells.
#pragma once

#include <QObject>

class KeyboardFocus : public QObject {
    Q_OBJECT

public:
    // Watches every widget of the application as long as this object lives.
    explicit KeyboardFocus(QObject *parent = nullptr);
    ~KeyboardFocus() override;

    // The rule that draws the ring.
    static const char *ringRule();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
