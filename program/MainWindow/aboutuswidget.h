// The about card that the title bar's "about us" link toggles: logo, version, where to send
// suggestions and the legal notice.
#pragma once

#include <QWidget>

class QLabel;

class aboutUsWidget : public QWidget {
    Q_OBJECT

public:
    explicit aboutUsWidget(QWidget *parent = nullptr);

    static QString version() { return QStringLiteral("V1.0.0"); }
    static QString supportAddress() { return QStringLiteral("https://tarnwell.example/support"); }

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
