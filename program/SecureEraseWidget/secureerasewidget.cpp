#include "SecureEraseWidget/secureerasewidget.h"

#include "MainWindow/pageplaceholder.h"

secureEraseWidget::secureEraseWidget(QWidget *parent) : myWidget(parent)
{
    buildPagePlaceholder(this, "secureEraseWidget", tr("安全擦除"));
}
