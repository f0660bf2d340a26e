/* SPDX-License-Identifier: GPL-3.0-or-later */
// One entry of the left-hand menu: an icon and a text on a rounded background, normal, hovered or
// selected. An entry never selects itself; the menu bar broadcasts the chosen mode to every entry.
#pragma once

#include <QMetaType>
#include <QString>
#include <QWidget>

class QLabel;

// The menu modes; each value is also the index of its page in the main window's page stack. The fixed
// underlying type keeps a value outside the list well-defined (such a value means the overview).
enum menuBtMode_E : int {
    diskInfoMode = 0,
    sysInfoMode = 1,
    smartMode = 2,
    performanceTestMode = 3,
    secureEraseMode = 4,
    sysMigrationMode = 5,
    moreToolsMode = 6,
    updateMode = 7
};
Q_DECLARE_METATYPE(menuBtMode_E)

// Registers menuBtMode_E for queued connections and signal spies; safe to call more than once.
void registerMenuBtMode();

class menuBt : public QWidget {
    Q_OBJECT

public:
    explicit menuBt(menuBtMode_E mode, QWidget *parent = nullptr);

    menuBtMode_E mode() const { return m_mode; }
    bool isSelected() const { return m_selected; }
    // Emits sigClicked(mode) as a press would, also when the entry is already selected.
    void click();

signals:
    void sigClicked(menuBtMode_E mode);

public slots:
    void menuBtClicked(menuBtMode_E mode);

protected:
    void setParamFromMode();
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Reached with Tab: a ring while focused from the keyboard, Enter, Return or Space chooses it.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Look { Normal, Hover, Selected };
    void applyLook(Look look);

    menuBtMode_E m_mode;
    bool m_selected = false;
    Look m_look = Look::Normal;
    bool m_keyboardFocus = false;
    QString m_text;
    QString m_icon;
    QString m_selectedIcon;
    QLabel *m_bgLab = nullptr;
    QLabel *m_iconLab = nullptr;
    QLabel *m_textLab = nullptr;
};
