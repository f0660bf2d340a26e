/* SPDX-License-Identifier: GPL-3.0-or-later */
// The top strip of the frameless main window: logo, help and about links, minimise and close
// buttons. Dragging the strip moves the window.
#pragma once

#include <QPoint>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class mainTitleBar : public QWidget {
    Q_OBJECT

public:
    explicit mainTitleBar(QWidget *parent = nullptr);

    // The help document of a locale's language as the desktop is given it: an absolute file URL.
    static QUrl helpDocumentUrl(const QString &localeName);
    // Replaces the question whether the desktop has a PDF reader; an empty function restores it.
    static void setPdfReaderCheckForTesting(std::function<bool()> check);

signals:
    void sigMinBtClicked();
    void sigCloseBtClicked();
    void sigAboutUsBtClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    // Opens the FAQ document of the system's language with the desktop's handler, or says why it
    // cannot.
    void on_helpBt_clicked();

private:
    bool m_pressed = false;
    QPoint m_lastGlobalPos;
    QLabel *m_bgLab = nullptr;
    QLabel *m_logoLab = nullptr;
    QPushButton *m_helpBt = nullptr;
    QPushButton *m_aboutUsBt = nullptr;
    QPushButton *m_minBt = nullptr;
    QPushButton *m_closeBt = nullptr;
};
