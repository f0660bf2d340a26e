// SPDX-License-Identifier: GPL-3.0-or-later
#include "wmessagedialog.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <algorithm>

#include "debuglog.h"
#include "widgetform.h"

// Shows a text on a frameless card and keeps the user's answer in a flag. The constructor builds
// the labels and buttons once; setText then fits the card to a text and picks the notice or
// question layout, so it belongs before exec(). Both buttons close the dialog with reject(), so
// exec() returns the same code for either of them and a caller has to ask isConfirmed().
wMessageDialog::wMessageDialog(QWidget *parent) : QDialog(parent)
{
    qCDebug(lcTarnwell) << "wMessageDialog";
    setAttribute(Qt::WA_TranslucentBackground);
    setupUi();
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setObjectName(QStringLiteral("ZelMsg"));
}

void wMessageDialog::setupUi()
{
    qCDebug(lcTarnwell) << "wmessage, setupui";
    resize(360, 184);
    // A rule without a selector also reaches the child widgets, so a child that needs another
    // shape or border sets its own.
    setStyleSheet(QStringLiteral("border-radius: 10px;"));

    m_bgLab = makeLabel(QStringLiteral("bgLab"), QRect(0, 0, 360, 184),
                        QStringLiteral("background-color: rgb(255, 255, 255);"
                                       "border-radius: 10px;"
                                       "border: 1px solid #E4E8F1;"),
                        this);
    m_textLab = makeLabel(
        QStringLiteral("textLab"), QRect(44, 36, 272, 48),
        QStringLiteral("font-size: 17px;font-weight: normal;line-height: 24px;color: #444444;border: none;"), this);
    m_textLab->setWordWrap(true);

    m_noBt = makeButton(QStringLiteral("noBt"), tr("取消"), QRect(82, 119, 88, 36),
                        QStringLiteral("QPushButton{border: 1px solid #9DA5B2;border-radius: 10px;font-size: 14px;"
                                       "font-family: PingFangSC-Regular;color: #2D2D2D;}"
                                       "QPushButton:hover{border: 1px solid #1289FF;color: #1289FF;}"
                                       "QPushButton:pressed{background-color: #EFF6FF;}"),
                        this);

    m_yesBt = makeButton(
        QStringLiteral("yesBt"), tr("确定"), QRect(190, 119, 88, 36),
        QStringLiteral(
            "QPushButton{background-color: #1289FF;color: #FFFFFF;font-size: 14px;font-family: PingFangSC-Regular;"
            "border-radius: 10px;padding: 11px 30px;border: none;}"
            "QPushButton:hover{background-color: #004AF0;}"
            "QPushButton:pressed{background-color: #1400E0;}"),
        this);

    // The background covers the whole card, so it is raised first and stays below the text and the
    // buttons.
    m_bgLab->raise();
    m_textLab->raise();
    m_yesBt->raise();
    m_noBt->raise();

    // Connects on_noBt_clicked and on_yesBt_clicked by object name: the buttons must exist by now
    // and be called noBt and yesBt.
    QMetaObject::connectSlotsByName(this);
}

void wMessageDialog::setText(const QString &text, int mode)
{
    m_textLab->setAlignment(Qt::AlignCenter);
    m_textLab->setText(text);
    // A long text (a drive named in a question, a failure with its reason) makes the card taller
    // instead of being cut off.
    // The style sheet's font is applied at polish: measured before, the text would seem smaller.
    m_textLab->ensurePolished();
    const int textHeight = std::max(91, m_textLab->heightForWidth(301) + 8);
    const int extra = textHeight - 91;
    m_textLab->setGeometry(30, 20, 301, textHeight);
    resize(360, 184 + extra);
    m_bgLab->setGeometry(0, 0, 360, 184 + extra);
    m_mode = mode;
    m_extra = extra;
    // Also undoes an earlier notice when the same dialog is reused for a question.
    m_noBt->setVisible(mode != 0);
    m_yesBt->setDefault(mode == 0);
    m_noBt->setDefault(mode != 0);
    (mode == 0 ? m_yesBt : m_noBt)->setFocus();
    placeButtons();
}

void wMessageDialog::setConfirmText(const QString &text)
{
    m_yesBt->setText(text);
    m_namedConfirm = true;
    placeButtons();
}

void wMessageDialog::setCancelText(const QString &text)
{
    m_noBt->setText(text);
    m_namedCancel = true;
    placeButtons();
}

namespace {

// A named button as wide as its text needs (the style's padding is 30 px a side), within the card.
int buttonWidth(QPushButton *button, bool named)
{
    if (!named) {
        return 88;
    }
    button->ensurePolished();
    return std::max(88, std::min(button->fontMetrics().horizontalAdvance(button->text()) + 64, 220));
}

} // namespace

void wMessageDialog::placeButtons()
{
    const int yesWidth = buttonWidth(m_yesBt, m_namedConfirm);
    m_yesBt->resize(yesWidth, 36);
    if (m_mode == 0) {
        m_yesBt->move((360 - yesWidth) / 2, 126 + m_extra);
        return;
    }
    // The pair centred with its 20 px gap: at 82 and 190 for two buttons of 88.
    const int noWidth = buttonWidth(m_noBt, m_namedCancel);
    m_noBt->resize(noWidth, 36);
    const int left = (360 - noWidth - 20 - yesWidth) / 2;
    m_noBt->move(left, 119 + m_extra);
    m_yesBt->move(left + noWidth + 20, 119 + m_extra);
}

void wMessageDialog::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    // The style sheet's rounded card, on the translucent window.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void wMessageDialog::on_noBt_clicked()
{
    m_result = false;
    reject();
}

void wMessageDialog::on_yesBt_clicked()
{
    m_result = true;
    reject();
}
