// SPDX-License-Identifier: GPL-3.0-or-later
#include "menubt.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>

#include "trace.h"

void registerMenuBtMode()
{
    // The static initializer registers the type on the first call and later calls only find it
    // done. Every entry's constructor runs this, so the type is known before that entry can emit
    // sigClicked.
    static const int id = qRegisterMetaType<menuBtMode_E>("menuBtMode_E");
    Q_UNUSED(id)
}

menuBt::menuBt(menuBtMode_E mode, QWidget *parent) : QWidget(parent), m_mode(mode)
{
    registerMenuBtMode();
    // Must precede the label creation and applyLook(): it fills m_text, which the text label is
    // built from, and the two icon paths. It may also correct m_mode.
    setParamFromMode();

    // Sibling widgets stack in creation order, so the background label has to be created first to
    // lie beneath the icon and the text.
    m_bgLab = new QLabel(this);
    m_bgLab->setObjectName(QStringLiteral("bgLab"));
    m_bgLab->setGeometry(0, 0, 172, 50);
    m_iconLab = new QLabel(this);
    m_iconLab->setObjectName(QStringLiteral("iconLab"));
    m_iconLab->setGeometry(12, 16, 17, 17);
    m_iconLab->setStyleSheet(QStringLiteral("border:none;"));
    m_textLab = new QLabel(m_text, this);
    m_textLab->setObjectName(QStringLiteral("textLab"));
    m_textLab->setGeometry(39, 16, 130, 20);
    // The entry takes the extent of its background when first shown; sized here so that it also
    // has it before.
    resize(172, 50);
    // Tab focus only: a mouse press does not move the focus here, so clicking through the menu
    // leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);

    // Comes last because applyLook() dereferences all three labels.
    applyLook(Look::Normal);
}

// Derives the text and both icon paths from m_mode. An unlisted value, say 42, falls to the
// default branch and is stored back as diskInfoMode, so mode(), the emitted signal and the
// comparison in menuBtClicked() all work with a listed mode afterwards.
void menuBt::setParamFromMode()
{
    TW_TRACE("MainWindow/menubt", "menuBt::setParamFromMode");
    QString name;
    switch (m_mode) {
    case sysInfoMode:
        m_text = QObject::tr("系统信息");
        name = QStringLiteral("sysInfo");
        break;
    case smartMode:
        m_text = QObject::tr("S.M.A.R.T信息");
        name = QStringLiteral("smart");
        break;
    case performanceTestMode:
        m_text = QObject::tr("性能测试");
        name = QStringLiteral("performanceTest");
        break;
    case secureEraseMode:
        m_text = QObject::tr("安全擦除");
        name = QStringLiteral("secureErase");
        break;
    case sysMigrationMode:
        m_text = QObject::tr("系统迁移");
        name = QStringLiteral("sysMigration");
        break;
    case moreToolsMode:
        m_text = QObject::tr("更多工具");
        name = QStringLiteral("moreTools");
        break;
    case updateMode:
        m_text = QObject::tr("更新升级");
        name = QStringLiteral("update");
        break;
    case diskInfoMode:
    default:
        // Anything unknown is the overview entry.
        m_mode = diskInfoMode;
        m_text = QObject::tr("磁盘概况");
        name = QStringLiteral("diskInfo");
        break;
    }
    // The suffix selects the state: smartMode gives ":/smart_0.png" for the normal and hover looks
    // and ":/smart_1.png" for the selected one.
    m_icon = QStringLiteral(":/%1_0.png").arg(name);
    m_selectedIcon = QStringLiteral(":/%1_1.png").arg(name);
}

// Rebuilds every style sheet from the look and m_keyboardFocus. The look is remembered so that a
// focus change can repaint it with or without the ring. m_selected is not touched here; callers
// set it to match.
void menuBt::applyLook(Look look)
{
    m_look = look;
    QString background = QStringLiteral("rgba(255, 255,255,1)");
    QString icon = m_icon;
    QString textColor = QStringLiteral("#2D2D2D");
    if (look == Look::Hover) {
        background = QStringLiteral("#F6F6F8");
    } else if (look == Look::Selected) {
        background = QStringLiteral("#EBF5FF");
        icon = m_selectedIcon;
        textColor = QStringLiteral("#1288FF");
    }
    // A sheet without a selector also reaches the child labels, which is how the background label
    // gets its rounded corners. The labels' own sheets below override it where they set the same
    // property, as the focus ring's border does.
    setStyleSheet(QStringLiteral("border: none;border-radius: 10px;background-color: %1;").arg(background));
    m_bgLab->setStyleSheet(QStringLiteral("background-color: %1;").arg(background) +
                           (m_keyboardFocus ? QStringLiteral("border: 2px solid #2D2D2D;") : QString()));
    m_iconLab->setStyleSheet(QStringLiteral("image: url(%1);").arg(icon));
    m_textLab->setStyleSheet(
        QStringLiteral("font-size: 12px;font-weight: normal;line-height: 12px;color: %1;").arg(textColor));
}

void menuBt::click()
{
    emit sigClicked(m_mode);
}

// Receives the broadcast mode and is the one place where m_selected changes. An entry whose mode
// differs drops its selection, so one broadcast both marks the new entry and clears the old one.
void menuBt::menuBtClicked(menuBtMode_E mode)
{
    TW_TRACE("MainWindow/menubt", "menuBt::menuBtClicked");
    if (mode == m_mode) {
        TW_TRACE("MainWindow/menubt", "menuBt::menuBtClicked");
        m_selected = true;
        applyLook(Look::Selected);
    } else {
        m_selected = false;
        applyLook(Look::Normal);
    }
}

// Only announces the choice; the look changes when the mode comes back through menuBtClicked(). A
// press on the selected entry emits nothing, unlike click().
void menuBt::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (m_selected) {
        return;
    }
    TW_TRACE("MainWindow/menubt", "menuBt::mousePressEvent");
    emit sigClicked(m_mode);
}

void menuBt::enterEvent(QEvent *event)
{
    // A selected entry keeps its look under the pointer; the same test in leaveEvent() stops it
    // from falling back to Normal.
    if (!m_selected) {
        applyLook(Look::Hover);
    }
    QWidget::enterEvent(event);
}

void menuBt::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Only focus gained by Tab, Backtab or a shortcut draws the ring; focus returned by activating
    // the window, for example, does not. The flag must be set before applyLook(), which reads it,
    // and m_look keeps a hovered or selected entry as it is.
    m_keyboardFocus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    applyLook(m_look);
    QWidget::focusInEvent(event);
}

void menuBt::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    applyLook(m_look);
    QWidget::focusOutEvent(event);
}

void menuBt::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (!m_selected) {
            emit sigClicked(m_mode);
        }
        // The key is consumed even when the entry is already selected and nothing is emitted, so
        // it does not travel on to the parent. Other keys go to the base class, which lets them
        // propagate.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void menuBt::leaveEvent(QEvent *event)
{
    if (!m_selected) {
        applyLook(Look::Normal);
    }
    QWidget::leaveEvent(event);
}
