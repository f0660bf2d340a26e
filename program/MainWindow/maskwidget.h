/* SPDX-License-Identifier: GPL-3.0-or-later */
// A translucent dark layer over its parent window, shown while any widget whose object name is in
// its list is shown (the message dialogs), so that the window behind looks disabled.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class MaskWidget : public QWidget {
    Q_OBJECT

public:
    explicit MaskWidget(QWidget *parent = nullptr);

    QStringList dialogNames() const { return m_dialogNames; }

public slots:
    void setDialogNames(QStringList dialogNames);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QStringList m_dialogNames;
    // The named widgets now shown; the mask stays until the last of them hides.
    QList<QPointer<QObject>> m_shown;
};
