// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintitlebar.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QUrl>

#include "locale_rules.h"
#include "trace.h"
#include "widgetform.h"
#include "wmessagedialog.h"

namespace {

// An image button: the picture <name>_0 normally, _1 hovered, _2 hovered and pressed.
QString imageButtonStyle(const QString &name)
{
    // One arg() call fills all three places, as it replaces every occurrence of %1: "min" gives
    // min_0.png, min_1.png and min_2.png.
    return QStringLiteral("QPushButton{border: none;background-image: url(:/%1_0.png);}"
                          "QPushButton:hover{background-image: url(:/%1_1.png);}"
                          "QPushButton:hover:pressed{background-image: url(:/%1_2.png);}")
        .arg(name);
}

// Holds the replacement check shared by the setter and the help button. It is created empty on
// first use, and while it is empty the desktop itself is asked.
std::function<bool()> &pdfReaderCheck()
{
    static std::function<bool()> check;
    return check;
}

// Whether the desktop names a program for PDF documents (xdg-mime, from xdg-utils, which
// QDesktopServices also goes through).
bool desktopHasPdfReader()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    // False covers two cases: xdg-mime could not be started, which counts as no reader, or it gave
    // no answer within 3 seconds, which counts as a reader being there. The caller's thread is
    // blocked meanwhile.
    if (!query.waitForFinished(3000)) {
        // The killed process gets up to a second to end, so that query is not destroyed while it
        // still runs.
        query.kill();
        query.waitForFinished(1000);
        // Unknown: leave it to the desktop.
        return query.error() != QProcess::FailedToStart;
    }
    // A successful exit is not enough: with no default program the output is empty, and trimming
    // keeps a lone line break from passing as a name.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

QUrl mainTitleBar::helpDocumentUrl(const QString &localeName)
{
    // A relative file name is resolved against the process's current directory, so the result
    // depends on where the program runs.
    return QUrl::fromLocalFile(QFileInfo(faqFileForLocale(localeName)).absoluteFilePath());
}

void mainTitleBar::setPdfReaderCheckForTesting(std::function<bool()> check)
{
    // The check applies to the whole process until it is replaced; passing an empty function
    // brings back the query to the desktop.
    pdfReaderCheck() = std::move(check);
}

mainTitleBar::mainTitleBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainTitleBar"));
    resize(1080, 44);
    QPalette pal = palette();
    const QBrush strip(QColor(243, 246, 252, 178));
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window}) {
        pal.setBrush(QPalette::All, role, strip);
    }
    setPalette(pal);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: rgba(243, 246, 252, 0.7);"));

    m_bgLab = makeLabel(QStringLiteral("bgLab"), QRect(0, 0, 1080, 44),
                        QStringLiteral("border-top-left-radius: 10px;"
                                       "background-color: rgba(243, 246, 252, 0.7);"
                                       "border-top-right-radius: 10px;"),
                        this);
    m_logoLab = makeLabel(QStringLiteral("label"), QRect(20, 14, 190, 17),
                          QStringLiteral("background-image: url(:/SSD_Tarnwell.png);"), this);

    m_helpBt = makeButton(QStringLiteral("helpBt"), tr("帮助文档"), QRect(813, 14, 61, 20),
                          QStringLiteral("QPushButton{font-size: 12px;color: #2D2D2D;border: none;}"
                                         "QPushButton:hover{color: #1289FF;font-family: \"思源黑体 CN\";}"),
                          this);
    m_aboutUsBt = makeButton(QStringLiteral("aboutUsBt"), tr("关于我们"), QRect(893, 14, 61, 20),
                             QStringLiteral("QPushButton{font-size: 12px;color: #2D2D2D;border: none;}"
                                            "QPushButton:hover{color: #1289FF;}"),
                             this);
    m_minBt = makeButton(QStringLiteral("minBt"), QString(), QRect(994, 4, 36, 36),
                         imageButtonStyle(QStringLiteral("min")), this);
    m_closeBt = makeButton(QStringLiteral("closeBt"), QString(), QRect(1034, 4, 36, 36),
                           imageButtonStyle(QStringLiteral("close")), this);

    // Each raise() puts a widget on top of the earlier ones, so the background has to come first
    // or it would cover the logo and buttons.
    const QList<QWidget *> stacking{m_bgLab, m_logoLab, m_helpBt, m_aboutUsBt, m_minBt, m_closeBt};
    for (QWidget *w : stacking) {
        w->raise();
    }

    connect(m_minBt, &QPushButton::clicked, this, &mainTitleBar::sigMinBtClicked);
    connect(m_closeBt, &QPushButton::clicked, this, &mainTitleBar::sigCloseBtClicked);
    connect(m_aboutUsBt, &QPushButton::clicked, this, &mainTitleBar::sigAboutUsBtClicked);
    // Connects on_helpBt_clicked through the object name "helpBt", so it has to run after that
    // button exists, and renaming either one breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
}

// Starts dragging the window: the press stores the pointer's position, each move shifts the window
// by the distance since then, and the release ends it.
void mainTitleBar::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_lastGlobalPos = event->globalPos();
    QWidget::mousePressEvent(event);
}

void mainTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed) {
        QWidget *w = window();
        // Global positions are needed because the bar moves along with the window. With the window
        // at (100, 50), a pointer going from (300, 60) to (310, 65) moves it to (110, 55).
        w->move(w->pos() + event->globalPos() - m_lastGlobalPos);
        // Without this update the next move would add the distance already covered once more.
        m_lastGlobalPos = event->globalPos();
    }
    QWidget::mouseMoveEvent(event);
}

void mainTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

// Runs its checks in order and stops at the first that fails: the file exists, a reader is known,
// the desktop accepts the document. One dialog at the end reports whichever problem was found.
void mainTitleBar::on_helpBt_clicked()
{
    TW_TRACE("MainWindow/maintitlebar", "mainTitleBar::on_helpBt_clicked");
    // By its absolute path: the desktop's openers refuse a relative file URL.
    const QUrl document = helpDocumentUrl(QLocale::system().name());
    QString problem;
    // Tested first, so that a missing file gets its own message rather than being blamed on a
    // missing PDF reader.
    if (!QFileInfo::exists(document.toLocalFile())) {
        problem = tr("找不到帮助文档：%1").arg(document.toLocalFile());
    } else if (!(pdfReaderCheck() ? pdfReaderCheck()() : desktopHasPdfReader()) ||
               !QDesktopServices::openUrl(document)) {
        // Reached both when no reader is known and when openUrl reports failure. The message
        // includes the path so the user can open the document by hand.
        problem = tr("没有可以打开PDF文档的程序。请安装PDF阅读器（例如 evince 或 okular），或直接打开：%1")
                      .arg(document.toLocalFile());
    }
    if (!problem.isEmpty()) {
        wMessageDialog dialog(window());
        dialog.setText(problem, 0);
        dialog.exec();
    }
}
