// The title and the notice of a page whose tools come with a later version.
#pragma once

#include <QString>

class QWidget;

void buildPagePlaceholder(QWidget *page, const char *objectName, const QString &title);
