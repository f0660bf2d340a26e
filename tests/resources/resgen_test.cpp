// SPDX-License-Identifier: GPL-3.0-or-later
// resgen as the build runs it: each mode's output, and a clear failure for input it cannot use.
#include "pdf_text.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Starts the resgen executable as a separate process and checks its exit code, its messages and
// the files it writes. A test puts its input into the folder that init() has just made, runs
// resgen() and inspects the Run that comes back. The _data functions feed the refusal tests, where
// a null QByteArray stands for an input file that is not created. Refusals expect exit code 1 for
// input that cannot be used and 2 for a wrong command line.
struct Run {
    // Stays -1 when the process gives no normal exit, so it matches none of the codes 0, 1 and 2
    // that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

Run resgen(const QStringList &arguments, const QStringList &environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(env);
    process.start(RESGEN_PATH, arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A failed QVERIFY or QCOMPARE here returns from this helper only. The test is marked as failed,
// but its caller carries on and still starts resgen.
void writeFile(const QString &path, const QByteArray &content)
{
    // The file is closed and flushed when this object goes out of scope, so resgen finds the whole
    // content on disk.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// A red square in the left half of a 10 x 10 drawing; the right half is left empty.
const QByteArray kHalfRedSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
                               "<rect x='0' y='0' width='5' height='10' fill='#FF0000'/></svg>";

} // namespace

class ResgenTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh folder for every test row, so no row sees another's files.
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes that row's
        // folder with its files.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void svgIsScaledToTheRequestedSizeOnATransparentGround();
    void svgRefusal_data();
    void svgRefusal();
    void pdfKeepsTheTextOfEveryScript();
    void pdfRefusal_data();
    void pdfRefusal();
    void pdfOfOneSourceDateIsTheSameInEveryTimeZone();
    void fontModeNamesTheFamilies();
    void fontRefusal_data();
    void fontRefusal();
    void unknownModeShowsUsage();

private:
    QString path(const QString &name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

void ResgenTest::svgIsScaledToTheRequestedSizeOnATransparentGround()
{
    writeFile(path("half.svg"), kHalfRedSvg);
    const Run run = resgen({"svg", path("half.svg"), path("half.png"), "40", "20"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QImage image(path("half.png"));
    QCOMPARE(image.size(), QSize(40, 20));
    // The 10 x 10 drawing is stretched to 40 x 20, so red covers x 0 to 19 and x = 35 stays empty.
    // A centred 20 x 20 drawing would leave x = 5 transparent and fail here.
    QCOMPARE(image.pixelColor(5, 10), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(35, 10).alpha(), 0);
}

void ResgenTest::svgRefusal_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QStringList>("sizeArguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << QStringList{"16", "16"} << 1 << "no such SVG file";
    QTest::newRow("not SVG") << QByteArray("not a picture") << QStringList{"16", "16"} << 1 << "not a valid SVG";
    // Well-formed SVG whose fill refers to an id that the document does not define, so being
    // parseable is not enough to be accepted.
    QTest::newRow("undefined paint server")
        << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                      "<rect width='4' height='4' fill='url(#nowhere)'/></svg>")
        << QStringList{"16", "16"} << 1 << "QtSvg does not draw";
    QTest::newRow("zero width") << kHalfRedSvg << QStringList{"0", "16"} << 2 << "bad size";
    QTest::newRow("width not a number") << kHalfRedSvg << QStringList{"wide", "16"} << 2 << "bad size";
    // One argument short, so the usage text is expected rather than the complaint about a bad
    // size.
    QTest::newRow("height missing") << kHalfRedSvg << QStringList{"16"} << 2 << "usage:";
}

void ResgenTest::svgRefusal()
{
    QFETCH(QByteArray, svg);
    QFETCH(QStringList, sizeArguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Tests for null, not for empty: an empty but non-null array would still create the file.
    if (!svg.isNull())
        writeFile(path("in.svg"), svg);
    const Run run = resgen(QStringList{"svg", path("in.svg"), path("out.png")} + sizeArguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(!QFile::exists(path("out.png")), "a refused picture must not leave a file for the build to pick up");
}

void ResgenTest::pdfKeepsTheTextOfEveryScript()
{
    writeFile(path("doc.md"),
              "# 标题 Title\n\n한국어 본문 and English text.\n\n| 状态 | 상태 |\n|---|---|\n| 良好 | 우수 |\n");
    // No font family is passed here, unlike in pdfRefusal(), so this also covers the family that
    // resgen picks by itself.
    const Run run = resgen({"pdf", path("doc.md"), path("doc.pdf")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QString error;
    const QString text = pdfText(path("doc.pdf"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The words come from the heading, the paragraph and the table body, so losing one script or
    // one kind of block fails.
    for (const QString word : {"标题", "Title", "한국어", "English", "良好", "우수"})
        QVERIFY2(text.contains(word), qPrintable(QString("\"%1\" missing from: %2").arg(word, text)));
}

void ResgenTest::pdfRefusal_data()
{
    QTest::addColumn<QByteArray>("markdown");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << "Noto Sans CJK SC"
                                  << "cannot read";
    QTest::newRow("empty document") << QByteArray(" \n\n") << "Noto Sans CJK SC"
                                    << "is empty";
    QTest::newRow("font not installed") << QByteArray("# Text\n") << "No Such Family 1234"
                                        << "fonts-noto-cjk";
    QTest::newRow("source date not a number") << QByteArray("# Text\n") << "Noto Sans CJK SC"
                                              << "SOURCE_DATE_EPOCH \"yesterday\" is not a count of seconds";
}

void ResgenTest::pdfRefusal()
{
    QFETCH(QByteArray, markdown);
    QFETCH(QString, family);
    QFETCH(QString, message);
    if (!markdown.isNull())
        writeFile(path("in.md"), markdown);
    const Run run = resgen({"pdf", path("in.md"), path("out.pdf"), family}, {"SOURCE_DATE_EPOCH=yesterday"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFile::exists(path("out.pdf")));
}

// Two layouts of one document, a second apart in different time zones: the same bytes, dated
// SOURCE_DATE_EPOCH in UTC.
void ResgenTest::pdfOfOneSourceDateIsTheSameInEveryTimeZone()
{
    writeFile(path("doc.md"), "# 标题 Title\n\n한국어 **bold** and English.\n");
    QByteArray pdfs[2];
    const char *zones[] = {"TZ=UTC", "TZ=Asia/Seoul"};
    for (int i = 0; i < 2; ++i) {
        const QString out = path(QString("doc%1.pdf").arg(i));
        const Run run = resgen({"pdf", path("doc.md"), out}, {"SOURCE_DATE_EPOCH=1700000000", zones[i]});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        pdfs[i] = file.readAll();
        if (i == 0)
            QTest::qWait(1100);
    }
    QVERIFY(pdfs[0].contains("/CreationDate (D:20231114221320Z)"));
    QVERIFY2(pdfs[0] == pdfs[1], "two layouts of the same source differ");
    QString error;
    QVERIFY2(pdfText(path("doc1.pdf"), &error).contains("English"), qPrintable(error));
}

void ResgenTest::fontModeNamesTheFamilies()
{
    const QString collection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    // A link can be made even when its target is absent; a missing font collection therefore shows
    // up in resgen's exit code below.
    QVERIFY2(QFile::link(collection, path("link.ttf")), "cannot make the link");
    const Run run = resgen({"font", path("link.ttf")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("Noto Sans CJK SC"), qPrintable(run.out));
    // Finding the Korean family beside the Chinese one shows that more than one face of the
    // collection is listed.
    QVERIFY2(run.out.contains("Noto Sans CJK KR"), qPrintable(run.out));
}

void ResgenTest::fontRefusal_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << "no such font file";
    QTest::newRow("not a font") << QByteArray("plain text, not a font") << "holds no font";
}

void ResgenTest::fontRefusal()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    if (!content.isNull())
        writeFile(path("font.ttf"), content);
    const Run run = resgen({"font", path("font.ttf")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void ResgenTest::unknownModeShowsUsage()
{
    // Covers a call without a mode and a call with an unknown one; both must end in the usage
    // text.
    for (const QStringList &arguments : {QStringList{}, QStringList{"png"}}) {
        const Run run = resgen(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("usage: resgen svg"), qPrintable(run.err));
    }
}

QTEST_MAIN(ResgenTest)
#include "resgen_test.moc"
