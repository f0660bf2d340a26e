/* SPDX-License-Identifier: GPL-3.0-or-later */
// The base of the pages that run long operations: the one process-wide flag that lets at most one
// of benchmark, secure erase and migration run, and that keeps the main window from closing.
#pragma once

#include <QWidget>

class myWidget : public QWidget {
    Q_OBJECT

public:
    explicit myWidget(QWidget *parent = nullptr);

    // Claiming (true) while another task runs shows the refusal message and returns false;
    // everything else sets the flag and returns true. Claiming holds registry refreshes back until
    // the release.
    static bool setTaskRunning(bool running);
    static bool taskRunning() { return s_taskRunning; }

private:
    static bool s_taskRunning;
};
