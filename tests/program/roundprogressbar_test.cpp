// SPDX-License-Identifier: GPL-3.0-or-later
// The round progress gauge keeps only values it can show.
#include <QtTest>
#include <limits>

#include "MainWindow/wroundprogressbar.h"
#include "tarnwell_resources.h"

// Gives a gauge the value 30, offers it a second one and checks which of the two it keeps. Values
// from 0 to 100 replace the 30; values outside that range, infinity and NaN leave it in place. The
// gauge is then painted into a pixmap with whatever it kept.
class RoundProgressBarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tarnwellInitResources(); }

    void setValue_data()
    {
        QTest::addColumn<float>("percent");
        QTest::addColumn<float>("expected");
        // Must equal the value setValue() stores first, or the rows for rejected values fail.
        const float before = 30.0f;
        QTest::newRow("zero") << 0.0f << 0.0f;
        QTest::newRow("fraction") << 45.678f << 45.678f;
        QTest::newRow("full") << 100.0f << 100.0f;
        QTest::newRow("just above full") << 100.5f << before;
        QTest::newRow("just below zero") << -0.01f << before;
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << before;
        // NaN compares false with everything, so a test such as "below 0 or above 100" would not
        // catch it.
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << before;
    }

    void setValue()
    {
        QFETCH(float, percent);
        QFETCH(float, expected);

        wRoundProgressBar gauge;
        gauge.setValue(30.0f);
        gauge.setValue(percent);
        QCOMPARE(gauge.value(), expected);
        // Painting any kept value works, also without the ring picture.
        QVERIFY(!gauge.grab().isNull());
    }
};

QTEST_MAIN(RoundProgressBarTest)
#include "roundprogressbar_test.moc"
