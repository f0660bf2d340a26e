/*
 * Turns an empty page widget into a placeholder with a fixed size, a white background, a title and
 * a centred notice. Both labels become children of the page, which deletes them with itself.
 */
#include "MainWindow/pageplaceholder.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

// Meant for one call per page: a second call would add another pair of labels over the first. The
// title is shown as passed in.
void buildPagePlaceholder(QWidget *page, const char *objectName, const QString &title)
{
    page->setObjectName(QLatin1String(objectName));
    page->setWindowTitle(QStringLiteral("Form"));
    page->resize(888, 616);
    page->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    auto *titleLab = new QLabel(title, page);
    titleLab->setObjectName(QStringLiteral("label"));
    titleLab->setGeometry(20, 30, 400, 30);
    titleLab->setStyleSheet(QStringLiteral("font-size: 22px;font-weight: bold;color: #444444;"));

    // A free function has no tr() of its own, so the translation context is named explicitly.
    auto *noteLab = new QLabel(QCoreApplication::translate("pagePlaceholder", "此功能将在后续版本中提供"), page);
    noteLab->setObjectName(QStringLiteral("placeholderLab"));
    noteLab->setGeometry(20, 290, 848, 20);
    noteLab->setAlignment(Qt::AlignCenter);
    noteLab->setStyleSheet(QStringLiteral("font-size: 14px;color: #919BB0;"));
}
