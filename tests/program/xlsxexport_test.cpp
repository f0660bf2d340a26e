// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook writer over libxlsxwriter: what a real reader finds in the saved file, and saves
// that fail without leaving a partial file or touching an earlier one.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

#include "export/xlsxdocument.h"
#include "xlsx/xlsx_reader.h"

namespace {

// An unreadable file and an empty one both give an empty array, so a comparison proves something
// just where the expected contents are not empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names in the folder other than the one to keep. Hidden entries are included so that a temporary
// file with a leading dot is found too; an empty list means nothing was left behind.
QStringList entriesBesides(const QString &dir, const QString &keep)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(keep);
    return names;
}

// A small workbook with one example of each feature checked below. It must save without error as
// it stands, because the failure tests start from it and add a single cause of failure.
XlsxDocument sample()
{
    XlsxDocument document;
    XlsxFormat heading;
    heading.bold = true;
    heading.hasFontColor = true;
    // Red C0, green 20, blue 10. The reader reports it as "FFC02010", with the opaque alpha byte
    // in front.
    heading.fontColor = 0xC02010;
    heading.fontSize = 14;
    heading.hAlign = XlsxFormat::HAlign::Right;
    heading.vAlign = XlsxFormat::VAlign::Top;
    // The format belongs to the row: "ID" is written without one of its own and must still read
    // back bold, coloured and right-aligned.
    document.setRowFormat(1, heading);
    document.setRowHeight(1, 50);
    document.setColumnWidth(1, 4, 15);
    // Overrides column 2 within the range just set, so the widths become 15, 50, 15 and 15 for A
    // to D.
    document.setColumnWidth(2, 2, 50);
    document.write(1, 1, QStringLiteral("ID"));
    document.write(1, 2, QStringLiteral("Description"));
    document.write(2, 1, QStringLiteral("0F"));
    document.write(2, 2, QStringLiteral("读取错误率 한국어"), XlsxFormat());
    XlsxFormat centred;
    centred.hAlign = XlsxFormat::HAlign::Center;
    // Rows and columns count from 1, as first row, first column, last row, last column: 3, 1, 4, 3
    // is the range A3:C4.
    document.mergeCells(3, 1, 4, 3, QStringLiteral("merged"), centred);
    return document;
}

} // namespace

// Each test saves into a place of its own and then looks at two things: the target, and what else
// is in the folder. The second check is what reveals temporary files.
class XlsxExportTest : public QObject {
    Q_OBJECT

private slots:
    void savedWorkbookReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.xlsx"));
        QString error;
        QVERIFY2(sample().save(path, &error), qPrintable(error));
        QCOMPARE(entriesBesides(dir.path(), QStringLiteral("sample.xlsx")), QStringList());

        const QJsonObject book = tarnwelltest::readWorkbook(path, &error);
        // An empty object means that the reader failed and put its reason in error. Checking it
        // first keeps that reason from being buried under failed cell comparisons.
        QVERIFY2(!book.isEmpty(), qPrintable(error));
        QCOMPARE(book.value(QStringLiteral("sheets")).toInt(), 1);
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        const QJsonObject id = cells.value(QStringLiteral("A1")).toObject();
        QCOMPARE(id.value(QStringLiteral("text")).toString(), QStringLiteral("ID"));
        QCOMPARE(id.value(QStringLiteral("bold")).toBool(), true);
        QCOMPARE(id.value(QStringLiteral("color")).toString(), QStringLiteral("FFC02010"));
        QCOMPARE(id.value(QStringLiteral("size")).toDouble(), 14.0);
        QCOMPARE(id.value(QStringLiteral("horizontal")).toString(), QStringLiteral("right"));
        QCOMPARE(id.value(QStringLiteral("vertical")).toString(), QStringLiteral("top"));
        const QJsonObject text = cells.value(QStringLiteral("B2")).toObject();
        QCOMPARE(text.value(QStringLiteral("text")).toString(), QStringLiteral("读取错误率 한국어"));
        // "s" is the reader's type for a text cell.
        QCOMPARE(text.value(QStringLiteral("type")).toString(), QStringLiteral("s"));
        QCOMPARE(text.value(QStringLiteral("bold")).toBool(), false);
        QCOMPARE(cells.value(QStringLiteral("A3")).toObject().value(QStringLiteral("text")).toString(),
                 QStringLiteral("merged"));
        QCOMPARE(cells.value(QStringLiteral("A3")).toObject().value(QStringLiteral("horizontal")).toString(),
                 QStringLiteral("center"));

        QCOMPARE(book.value(QStringLiteral("merged")).toArray(), QJsonArray({QStringLiteral("A3:C4")}));
        QCOMPARE(book.value(QStringLiteral("heights")).toObject().value(QStringLiteral("1")).toDouble(), 50.0);
        const QJsonObject widths = book.value(QStringLiteral("widths")).toObject();
        // The writer stores widths with the padding a spreadsheet adds to a character count.
        const QList<QPair<QString, double>> expected = {
            {QStringLiteral("A"), 15}, {QStringLiteral("B"), 50}, {QStringLiteral("C"), 15}, {QStringLiteral("D"), 15}};
        for (const auto &column : expected) {
            const double width = widths.value(column.first).toDouble();
            // The stored width may exceed the requested one by less than a character: for 15,
            // anything from 15 up to but not including 16 passes.
            QVERIFY2(width >= column.second && width < column.second + 1,
                     qPrintable(QStringLiteral("%1: %2").arg(column.first).arg(width)));
        }
        // Shows that the range of widths ends at column 4 and does not spill into the next.
        QVERIFY(!widths.contains(QStringLiteral("E")));
    }

    void saveReplacesAnEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.xlsx"));
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier contents");
        earlier.close();
        QString error;
        QVERIFY2(sample().save(path, &error), qPrintable(error));
        // An xlsx file is a zip archive, which starts with "PK", so the earlier text is gone from
        // the front of the file.
        QVERIFY(fileBytes(path).startsWith("PK"));
        QCOMPARE(entriesBesides(dir.path(), QStringLiteral("table.xlsx")), QStringList());
    }

    void failedSaveLeavesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("text longer than a cell holds") << "long text";
        QTest::newRow("cell outside the sheet") << "outside";
        QTest::newRow("target is a folder") << "folder target";
    }

    // Whatever fails, the earlier file keeps its contents and no temporary file stays behind.
    void failedSaveLeavesNothing()
    {
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        QString target = QDir(folder).filePath(QStringLiteral("table.xlsx"));
        XlsxDocument document = sample();
        QByteArray before = "earlier contents";
        if (failure == QLatin1String("folder target")) {
            // The folder standing at the target path is given contents, so that the checks below
            // can tell it was left alone and not emptied or replaced.
            QVERIFY(QDir().mkpath(QDir(target).filePath(QStringLiteral("inside"))));
            before.clear();
        } else {
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            // The file is closed, and so flushed, when it goes out of scope at the end of this
            // block, before the save runs.
            earlier.write(before);
        }
        if (failure == QLatin1String("long text")) {
            // A cell holds at most 32767 characters, so 40000 is too many.
            document.write(5, 1, QString(40000, QLatin1Char('x')));
        } else if (failure == QLatin1String("outside")) {
            // A sheet ends at column 16384 (XFD), so column 20000 lies outside.
            document.write(1, 20000, QStringLiteral("x"));
        } else if (failure == QLatin1String("read-only folder")) {
            if (::geteuid() == 0) {
                QSKIP("the superuser writes into read-only folders; /proc covers this case");
            }
            // Read and execute let the owner list and enter the folder but not create files in it.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }

        QString error;
        const bool saved = document.save(target, &error);
        // Write permission comes back before the first check: a failing QVERIFY returns at once,
        // and the temporary folder could not then be removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        // The target's own name is left out here because it exists in every row, as a file or as a
        // folder; its state is checked next.
        QCOMPARE(entriesBesides(folder, QStringLiteral("table.xlsx")), QStringList());
        if (failure == QLatin1String("folder target")) {
            QVERIFY(QFileInfo(target).isDir());
            QVERIFY(QFileInfo::exists(QDir(target).filePath(QStringLiteral("inside"))));
        } else {
            QCOMPARE(fileBytes(target), before);
        }
    }

    // A folder that no one, the superuser included, can create files in.
    void saveIntoAFolderNoOneCanWriteFails()
    {
        QString error;
        QVERIFY(!sample().save(QStringLiteral("/proc/tarnwell-export.xlsx"), &error));
        // The message must mention the path, so that the user can tell where saving failed.
        QVERIFY(error.contains(QStringLiteral("/proc")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/tarnwell-export.xlsx")));
    }

    void emptyNameFails()
    {
        QString error;
        QVERIFY(!sample().save(QString(), &error));
        QVERIFY(!error.isEmpty());
    }
};

// The writer is tested without a GUI application object, so these tests need no display.
QTEST_GUILESS_MAIN(XlsxExportTest)
#include "xlsxexport_test.moc"
