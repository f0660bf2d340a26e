// SPDX-License-Identifier: GPL-3.0-or-later
// Drop shadows configured from the designs' "box-shadow" texts.
#include <QGraphicsDropShadowEffect>
#include <QtTest>

#include "MainWindow/boxshadow.h"

// Gives parseBoxShadow one style text per row and checks the offset, blur radius and colour it
// leaves on a drop shadow effect. Qt Test runs parse() once for each row of parse_data(), and
// QFETCH finds the columns by name, so names and types must agree in both. Texts outside the
// accepted form must still change the effect: they leave a zero, fully transparent shadow.
class BoxShadowTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("css");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<QColor>("color");

        const QColor invisible(0, 0, 0, 0);
        // Alpha runs from 0 to 255 here, not from 0 to 1 as in CSS: 102 is 40% opacity.
        QTest::newRow("about panel") << "box-shadow: 0px 0px 4px rgba(0, 0, 0, 102);" << QPointF(0, 0) << 4.0
                                     << QColor(0, 0, 0, 102);
        QTest::newRow("health card") << "box-shadow: 0px 10px 26px rgba(124, 183, 255, 20);" << QPointF(0, 10) << 26.0
                                     << QColor(124, 183, 255, 20);
        QTest::newRow("negative offsets")
            << "box-shadow: -2px -13px 5px rgba(1, 2, 3, 4);" << QPointF(-2, -13) << 5.0 << QColor(1, 2, 3, 4);
        QTest::newRow("among other properties")
            << "border: none;box-shadow: 3px 4px 8px rgba(10, 20, 30, 40);color: red;" << QPointF(3, 4) << 8.0
            << QColor(10, 20, 30, 40);
        // Too large components are clamped, not refused: 300 and 999 both become 255.
        QTest::newRow("components above 255")
            << "box-shadow: 0px 0px 4px rgba(300, 0, 0, 999);" << QPointF(0, 0) << 4.0 << QColor(255, 0, 0, 255);
        QTest::newRow("empty") << "" << QPointF(0, 0) << 0.0 << invisible;
        QTest::newRow("rgb without alpha")
            << "box-shadow: 0px 0px 4px rgb(0, 0, 0);" << QPointF(0, 0) << 0.0 << invisible;
        QTest::newRow("no blank after the colon")
            << "box-shadow:0px 0px 4px rgba(0, 0, 0, 102);" << QPointF(0, 0) << 0.0 << invisible;
        QTest::newRow("upper case") << "BOX-SHADOW: 0px 0px 4px rgba(0, 0, 0, 102);" << QPointF(0, 0) << 0.0
                                    << invisible;
        // A fraction voids the whole text; the blur becomes 0, not 4.
        QTest::newRow("fractional blur") << "box-shadow: 0px 0px 4.5px rgba(0, 0, 0, 102);" << QPointF(0, 0) << 0.0
                                         << invisible;
    }

    void parse()
    {
        QFETCH(QString, css);
        QFETCH(QPointF, offset);
        QFETCH(qreal, blur);
        QFETCH(QColor, color);

        // A fresh effect has a visible default shadow of its own.
        QGraphicsDropShadowEffect effect;
        parseBoxShadow(css, &effect);
        QCOMPARE(effect.offset(), offset);
        QCOMPARE(effect.blurRadius(), blur);
        // Compares the packed 8-bit values, so how each QColor was built does not matter.
        QCOMPARE(effect.color().rgba(), color.rgba());
    }

    void noEffectIsHarmless()
    {
        // Nothing to compare: the test passes when the call returns.
        parseBoxShadow(QStringLiteral("box-shadow: 0px 0px 4px rgba(0, 0, 0, 102);"), nullptr);
    }
};

QTEST_MAIN(BoxShadowTest)
#include "boxshadow_test.moc"
