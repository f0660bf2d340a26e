/* SPDX-License-Identifier: GPL-3.0-or-later */
// The program's one message box: a frameless rounded card with a centred text and either one
// confirming button (mode 0, a notice) or cancel and confirm (mode 1, a question). Every instance
// is named "ZelMsg", which the main window's mask watches.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class wMessageDialog : public QDialog {
    Q_OBJECT

public:
    explicit wMessageDialog(QWidget *parent = nullptr);

    // In a question Cancel is the default button (Enter and Esc give no), so that a destructive
    // action needs a deliberate click or Tab to its button.
    void setText(const QString &text, int mode);
    // The confirming button's text, named for what it does ("擦除磁盘4"); the button widens to it
    // and the pair stays centred. Call after setText.
    void setConfirmText(const QString &text);
    // The cancelling button's text in a question, for a question whose two answers both go on
    // ("冻结后复制"); it stays the default. Call after setText.
    void setCancelText(const QString &text);
    int mode() const { return m_mode; }
    // True only when the confirming button ended the dialog.
    bool isConfirmed() const { return m_result; }

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void on_noBt_clicked();
    void on_yesBt_clicked();

private:
    void setupUi();
    void placeButtons();

    bool m_result = false;
    int m_mode = 0;
    int m_extra = 0; // height the text took beyond the card's own
    bool m_namedConfirm = false;
    bool m_namedCancel = false;
    QLabel *m_bgLab = nullptr;
    QLabel *m_textLab = nullptr;
    QPushButton *m_noBt = nullptr;
    QPushButton *m_yesBt = nullptr;
};
