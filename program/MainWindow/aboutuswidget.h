/* SPDX-License-Identifier: GPL-3.0-or-later */
// The about card that the title bar's "about us" link toggles: logo, version, where to send
// suggestions and the legal notice.
#pragma once

#include <QWidget>

class QLabel;

class aboutUsWidget : public QWidget {
    Q_OBJECT

public:
    explicit aboutUsWidget(QWidget *parent = nullptr);

    static constexpr int kWidth = 360;
    static constexpr int kHeight = 172;
    // Where the pointer at the top edge sits, from the panel's left.
    static constexpr int kTriangleX = 216;

    // The release this build was configured with, as shown: "V0.1.0".
    static QString version();
    // Where suggestions go, as the build was configured; empty when it names none (then the
    // panel shows no address and no line asking for one).
    static QString supportAddress();

private:
    void setupUi();

    QLabel *m_bgLab = nullptr;
    QLabel *m_label_5 = nullptr;
    QLabel *m_label_4 = nullptr;
    QLabel *m_verLab = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_label_3 = nullptr;
    QLabel *m_emailLab = nullptr;
    QLabel *m_label_2 = nullptr;
};
