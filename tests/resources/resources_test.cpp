// SPDX-License-Identifier: GPL-3.0-or-later
// The resources as the program meets them: pictures under their ":/" paths, and, relative to the
// working directory (bin/), the fonts, translations and help documents.
#include "pdf_text.h"
#include "tarnwell_resources.h"

#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <initializer_list>
#include <utility>

namespace {

// Opaque pixels of an icon, averaged: tells a blue (selected) drawing from a grey one.
QColor averageInk(const QImage &image)
{
    qint64 red = 0, green = 0, blue = 0, count = 0;
    // ARGB32 keeps colour and alpha apart, so a partly transparent pixel does not count as darker
    // than it was drawn.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // Leaves out the transparent ground and the faint edge pixels, whose colour says
            // little about the stroke.
            if (qAlpha(pixel) < 200)
                continue;
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++count;
        }
    }
    // Avoids dividing by zero. The invalid colour tells selectedVariantIsBlue() that there was no
    // ink, which is also the result for a picture that did not load.
    if (count == 0)
        return QColor();
    return QColor(int(red / count), int(green / count), int(blue / count));
}

// Counts pixels that are at least half opaque, a lower bar than in averageInk(), so thin smoothed
// strokes count too. A null image has no rows and gives 0.
int visiblePixels(const QImage &image)
{
    int count = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(argb.pixel(x, y)) >= 128 ? 1 : 0;
    return count;
}

// Base names only; the tests add _0 for the normal picture and _1 for the selected one.
const QStringList kMenuIcons = {"diskInfo",    "sysInfo",      "smart",     "performanceTest",
                                "secureErase", "sysMigration", "moreTools", "update"};
// The order matters: healthPictureIsInItsStateColour_data() pairs these names with its colours by
// index.
const QStringList kHealthStates = {"well", "normal", "warning", "unknown"};
const QStringList kLanguages = {"Ch", "Ko", "En"};

// One message of a Qt Linguist translation source.
struct TsMessage {
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString translationType; // "unfinished", "obsolete" or "vanished" when not a finished translation
    // Tells a message without a translation element from one whose element is there but empty;
    // translation is an empty string in both cases.
    bool hasTranslation = false;

    // Identifies a message by everything except its translation. The separator keeps the parts
    // distinct: "ab" with "c" and "a" with "bc" would otherwise give the same key.
    QString key() const { return context + QLatin1Char('\x1f') + source + QLatin1Char('\x1f') + comment; }
    // For failure messages only. The comment is left out, so two messages that differ just in
    // their comment show the same name.
    QString name() const { return QString("%1 \"%2\"").arg(context, source); }
};

// Reads the messages in file order. On failure *error is set and the messages read so far are
// returned; on success *error is left as it was, so the caller must pass an empty string and check
// it after the call.
QVector<TsMessage> readTs(const QString &path, QString *error)
{
    QVector<TsMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + " cannot be read";
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // Only the end of a message matters here. The ends of source, comment and translation are
        // already consumed by readElementText().
        if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            inMessage = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        // This refers to text held by the reader, so it must not be used once a branch below has
        // moved the reader on.
        const QStringRef element = xml.name();
        if (element == QLatin1String("context")) {
            // A context that lacks a name must not pass on the name of the one before it.
            context.clear();
        } else if (element == QLatin1String("name") && !inMessage) {
            context = xml.readElementText();
        } else if (element == QLatin1String("message")) {
            inMessage = true;
            messages.append(TsMessage());
            // The context name has to be read before its messages, which is the order in a .ts
            // file.
            messages.last().context = context;
        } else if (inMessage && element == QLatin1String("source")) {
            messages.last().source = xml.readElementText();
        } else if (inMessage && element == QLatin1String("comment")) {
            messages.last().comment = xml.readElementText();
        } else if (inMessage && element == QLatin1String("translation")) {
            messages.last().hasTranslation = true;
            // The attribute must be taken before readElementText(), which moves the reader to the
            // end of the element, where the attributes are gone.
            messages.last().translationType = xml.attributes().value(QLatin1String("type")).toString();
            // Child elements, such as the plural forms, are flattened into one text. By default
            // readElementText() would raise an error on them.
            messages.last().translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    // An XML error also makes atEnd() true, so broken input leaves the loop and is reported here,
    // including errors raised inside readElementText().
    if (xml.hasError())
        *error = QString("%1: %2 at line %3").arg(path, xml.errorString()).arg(xml.lineNumber());
    return messages;
}

// Takes the name without its extension, so the same test row can also name the compiled file under
// translations/.
QString tsPath(const QString &file)
{
    return QString(TRANSLATION_SOURCE_DIR) + QLatin1Char('/') + file + QStringLiteral(".ts");
}

// Gives the set of numbered placeholders, so a translation may reorder or repeat them but not drop
// or add one. "%2 of %1" and "%1 %2" both give %1, %2, while %10 is read as one placeholder and
// not as %1 followed by a 0.
QStringList placeholders(const QString &text)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured());
    found.sort();
    found.removeDuplicates();
    return found;
}

// Both ends of a range are included. The test goes by UTF-16 unit, so a character outside the
// basic plane is seen as two surrogates, which match none of the ranges used in this file.
bool hasCharacterIn(const QString &text, std::initializer_list<std::pair<ushort, ushort>> ranges)
{
    for (const QChar c : text)
        for (const auto &range : ranges)
            if (c.unicode() >= range.first && c.unicode() <= range.second)
                return true;
    return false;
}

// Chinese left in a Korean or English text: ideographs, CJK punctuation and full-width forms.
bool hasChineseCharacters(const QString &text)
{
    // The full-width question mark, U+FF1F, falls in the last range, so Chinese punctuation left
    // behind is caught even when the words are translated. Curly quotes such as U+201C lie outside
    // the ranges and pass.
    return hasCharacterIn(text, {{0x3000, 0x303F}, {0x3400, 0x9FFF}, {0xFF00, 0xFFEF}});
}

// Hangul syllables and jamo.
bool hasHangul(const QString &text)
{
    // The first range holds the composed syllables, for example U+C6B0; the other two hold the
    // jamo and their compatibility forms.
    return hasCharacterIn(text, {{0xAC00, 0xD7A3}, {0x1100, 0x11FF}, {0x3130, 0x318F}});
}

} // namespace

// The fonts, compiled translations and help documents are opened by relative path, so these tests
// must be started from bin/. The .ts files and the program's sources are found through paths set
// by the build.
class ResourcesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test and its data rows, so the call is made before a ":/" path
    // is opened.
    void initTestCase() { tarnwellInitResources(); }

    void pictureHasTheSizeOfItsLabel_data();
    void pictureHasTheSizeOfItsLabel();
    void healthPictureIsInItsStateColour_data();
    void healthPictureIsInItsStateColour();
    void healthPictureWordDiffersByLanguage_data();
    void healthPictureWordDiffersByLanguage();
    void selectedVariantIsBlue_data();
    void selectedVariantIsBlue();
    void fontLinkIsTheCjkTypeface_data();
    void fontLinkIsTheCjkTypeface();
    void translationLoadsByTheProgramsName_data();
    void translationLoadsByTheProgramsName();
    void translationSourceIsFinished_data();
    void translationSourceIsFinished();
    void translationSourceListsEveryProgramText_data();
    void translationSourceListsEveryProgramText();
    void compiledTranslationMatchesItsSource_data();
    void compiledTranslationMatchesItsSource();
    void representativeTextIsTranslated_data();
    void representativeTextIsTranslated();
    void helpDocumentIsInItsLanguage_data();
    void helpDocumentIsInItsLanguage();
};

void ResourcesTest::pictureHasTheSizeOfItsLabel_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // The path is also the row name, so a failure names its picture. newRow() copies the name,
    // which lets the temporary from qPrintable() go.
    const auto row = [](const QString &path, int width, int height) {
        QTest::newRow(qPrintable(path)) << path << QSize(width, height);
    };
    row(":/zelIcon1.png", 64, 64);
    row(":/zelIcon.png", 55, 55);
    row(":/SSD_Tarnwell.png", 190, 17);
    // The window buttons have three states, 0 to 2, while the menu icons below have only two.
    for (const QString button : {"min", "close"})
        for (int state = 0; state < 3; ++state)
            row(QString(":/%1_%2.png").arg(button).arg(state), 36, 36);
    for (const QString &icon : kMenuIcons)
        for (int state = 0; state < 2; ++state)
            row(QString(":/%1_%2.png").arg(icon).arg(state), 17, 17);
    for (int state = 0; state < 3; ++state)
        row(QString(":/refresh_%1.png").arg(state), 16, 16);
    row(":/disk_0.png", 20, 16);
    row(":/disk_1.png", 20, 16);
    row(":/diskLeft.png", 16, 16);
    row(":/diskDown.png", 16, 16);
    row(":/diskIsChecked.png", 20, 20);
    row(":/disk0Widget.png", 300, 140);
    row(":/triangle.png", 14, 8);
    row(":/Resources/round.png", 180, 180);
    // Four states in three languages give twelve badges of one size.
    for (const QString &state : kHealthStates)
        for (const QString &language : kLanguages)
            row(QString(":/Resources/%1State%2.png").arg(state, language), 224, 224);
    // The empty suffix is the normal picture: copy.png, then copy1.png and copy2.png.
    for (const QString suffix : {"", "1", "2"}) {
        row(QString(":/copy%1.png").arg(suffix), 171, 36);
        row(QString(":/export%1.png").arg(suffix), 101, 36);
    }
    row(":/warning.png", 16, 16);
}

void ResourcesTest::pictureHasTheSizeOfItsLabel()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    // Checked before the size, so a missing file is reported by its path and not as a size
    // mismatch.
    QVERIFY2(!image.isNull(), qPrintable(path + " is missing or not a picture"));
    QCOMPARE(image.size(), size);
    QVERIFY2(image.hasAlphaChannel(), "pictures are drawn on a transparent ground");
    // A fully transparent picture would pass the size and alpha checks; ten visible pixels rule
    // that out.
    QVERIFY2(visiblePixels(image) >= 10, "the picture is blank");
}

void ResourcesTest::healthPictureIsInItsStateColour_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("colour");
    // One colour for each entry of kHealthStates, in the same order: index 0 is "well" with
    // #27C26C, index 3 is "unknown" with #919BB0. A state added there needs a colour here, or
    // at(i) runs past the end.
    const QList<QColor> colours = {QColor("#27C26C"), QColor("#1289FF"), QColor("#FE635F"), QColor("#919BB0")};
    for (int i = 0; i < kHealthStates.size(); ++i) {
        for (const QString &language : kLanguages) {
            const QString path = QString(":/Resources/%1State%2.png").arg(kHealthStates.at(i), language);
            QTest::newRow(qPrintable(path)) << path << colours.at(i);
        }
    }
}

void ResourcesTest::healthPictureIsInItsStateColour()
{
    QFETCH(QString, path);
    QFETCH(QColor, colour);
    // Inside the badge's disc, left of the shield and above the word.
    const QColor sample = QImage(path).pixelColor(50, 112);
    // name() gives #rrggbb, so alpha plays no part. For a picture that did not load the sample is
    // an invalid colour named #000000, which matches none of the rows.
    QCOMPARE(sample.name(), colour.name());
}

void ResourcesTest::healthPictureWordDiffersByLanguage_data()
{
    QTest::addColumn<QString>("state");
    for (const QString &state : kHealthStates)
        QTest::newRow(qPrintable(state)) << state;
}

// The word is the only part that depends on the language. Identical word rows mean that it was not
// drawn, or drawn as the same placeholder boxes because the CJK font was missing.
void ResourcesTest::healthPictureWordDiffersByLanguage()
{
    QFETCH(QString, state);
    // Covers x 32 to 191 and y 132 to 171 of the 224 x 224 badge. If the word moves in the
    // drawing, this rectangle has to follow it.
    const QRect wordRow(32, 132, 160, 40);
    QList<QImage> words;
    for (const QString &language : kLanguages)
        words.append(QImage(QString(":/Resources/%1State%2.png").arg(state, language)).copy(wordRow));
    // All three pairs are compared, since two languages could share a picture while the third
    // differs. One missing picture still counts as different here; pictureHasTheSizeOfItsLabel()
    // catches that case.
    QVERIFY(words.at(0) != words.at(1));
    QVERIFY(words.at(0) != words.at(2));
    QVERIFY(words.at(1) != words.at(2));
}

void ResourcesTest::selectedVariantIsBlue_data()
{
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("selected");
    // State 0 is the normal drawing and state 1 the selected one.
    for (const QString &icon : kMenuIcons)
        QTest::newRow(qPrintable(icon)) << QString(":/%1_0.png").arg(icon) << QString(":/%1_1.png").arg(icon);
    QTest::newRow("refresh") << ":/refresh_0.png"
                             << ":/refresh_1.png";
    QTest::newRow("disk") << ":/disk_0.png"
                          << ":/disk_1.png";
    // The buttons follow another naming scheme: no suffix is normal and 1 is selected.
    QTest::newRow("copy") << ":/copy.png"
                          << ":/copy1.png";
    QTest::newRow("export") << ":/export.png"
                            << ":/export1.png";
}

void ResourcesTest::selectedVariantIsBlue()
{
    QFETCH(QString, normal);
    QFETCH(QString, selected);
    const QColor grey = averageInk(QImage(normal));
    const QColor blue = averageInk(QImage(selected));
    // Must come first: an invalid colour has red and blue at 0, so a blank picture would pass as
    // grey below.
    QVERIFY2(grey.isValid() && blue.isValid(), "no opaque stroke");
    // A bluish grey is accepted: #919BB0 has red 145 and blue 176, a difference of 31.
    QVERIFY2(qAbs(grey.blue() - grey.red()) < 60, qPrintable(normal + " is not grey: " + grey.name()));
    // Blue must lead clearly: #1289FF has red 18 and blue 255, a difference of 237. Averages
    // between the two limits pass neither as grey nor as blue.
    QVERIFY2(blue.blue() - blue.red() > 120, qPrintable(selected + " is not blue: " + blue.name()));
}

void ResourcesTest::fontLinkIsTheCjkTypeface_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("bold");
    QTest::newRow("Regular") << "./Font/SourceHanSansCN-Regular.ttf" << false;
    QTest::newRow("Bold") << "./Font/SourceHanSansCN-Bold.ttf" << true;
}

void ResourcesTest::fontLinkIsTheCjkTypeface()
{
    QFETCH(QString, path);
    QFETCH(bool, bold);
    // Registered the way the program registers it: a font collection under a .ttf name.
    const int id = QFontDatabase::addApplicationFont(path);
    // addApplicationFont() returns -1 when the file is missing or is not a usable font.
    QVERIFY2(id >= 0, qPrintable(path + " does not register"));
    // The family comes from the font data and not from the file name, so code that selects this
    // font must ask for the Noto name.
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains("Noto Sans CJK SC"));

    // Loads the file directly, without the font database, so a system font cannot stand in for a
    // missing character or weight.
    const QRawFont face(path, 16);
    QVERIFY(face.isValid());
    // The two characters, one Chinese and one Korean, must both be in this single face.
    QVERIFY(face.supportsCharacter(QChar(0x826F))); // 良
    QVERIFY(face.supportsCharacter(QChar(0xC6B0))); // 우
    // Works in both directions: the Bold file must reach the bold weight and the Regular file must
    // stay below it, so swapped links fail.
    QCOMPARE(face.weight() >= QFont::Bold, bold);
}

void ResourcesTest::translationLoadsByTheProgramsName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("language");
    // The name has no extension, because QTranslator::load() tries it with .qm added.
    QTest::newRow("Chinese") << "translations/lang_Chinese"
                             << "zh_CN";
    QTest::newRow("Korean") << "translations/lang_Korean"
                            << "ko_KR";
    QTest::newRow("English") << "translations/lang_English"
                             << "en_US";
}

void ResourcesTest::translationLoadsByTheProgramsName()
{
    QFETCH(QString, file);
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY2(translator.load(file), qPrintable(file + ".qm does not load"));
    // The language is stored inside the .qm file, so a translation compiled under another
    // language's name is caught although it loads.
    QCOMPARE(translator.language(), language);
}

void ResourcesTest::translationSourceIsFinished_data()
{
    QTest::addColumn<QString>("file");
    // These rows also serve the two tests whose _data functions call this one, so a new language
    // is added here once for all three.
    QTest::newRow("Chinese") << "lang_Chinese";
    QTest::newRow("Korean") << "lang_Korean";
    QTest::newRow("English") << "lang_English";
}

// Every message translated and marked finished, with the source's placeholders; the Korean and
// English texts carry no Chinese left over from the source.
void ResourcesTest::translationSourceIsFinished()
{
    QFETCH(QString, file);
    QString error;
    const QVector<TsMessage> messages = readTs(tsPath(file), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Without this check a file with no messages would pass, since the loop below would find no
    // fault.
    QVERIFY2(!messages.isEmpty(), qPrintable(file + ".ts has no message"));
    // The Chinese file may keep Chinese characters, so it skips that one check but not the others.
    const bool chinese = file == QLatin1String("lang_Chinese");
    // Faults are collected rather than failing at the first, so one run lists every message that
    // needs work.
    QStringList faults;
    for (const TsMessage &message : messages) {
        // The checks form a chain, so a message is reported once, for its first fault. A type
        // attribute of any kind counts as not finished, even when a text is present.
        if (!message.hasTranslation || !message.translationType.isEmpty())
            faults << QString("%1 is %2")
                          .arg(message.name(),
                               message.hasTranslation ? message.translationType : QStringLiteral("untranslated"));
        else if (message.translation.trimmed().isEmpty())
            faults << message.name() + " has an empty translation";
        else if (placeholders(message.translation) != placeholders(message.source))
            faults << QString("%1 -> \"%2\" changes the placeholders").arg(message.name(), message.translation);
        else if (!chinese && hasChineseCharacters(message.translation))
            faults << QString("%1 -> \"%2\" keeps Chinese characters").arg(message.name(), message.translation);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(file + ".ts:\n" + faults.join('\n')));
}

void ResourcesTest::translationSourceListsEveryProgramText_data()
{
    // Fills the table of the test now being prepared, so it gets the same column and rows.
    translationSourceIsFinished_data();
}

// lupdate over the program's sources (and the core's text tables) finds exactly the texts of the translation
// source: a tr() text
// added or changed without `tarnwell_lupdate` fails here rather than showing up in Chinese.
void ResourcesTest::translationSourceListsEveryProgramText()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString scanned = dir.filePath("scanned.ts");
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(LUPDATE_PATH, {"-recursive", "-no-obsolete", PROGRAM_SOURCE_DIR, CORE_TEXT_TABLES, "-ts", scanned});
    QVERIFY2(lupdate.waitForFinished(60000), "lupdate did not finish");
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, lupdate.readAll().constData());

    QString error;
    const QVector<TsMessage> program = readTs(scanned, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QVector<TsMessage> listed = readTs(tsPath(file), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!program.isEmpty(), "lupdate found no text in the program");

    QSet<QString> listedKeys;
    for (const TsMessage &message : listed)
        listedKeys.insert(message.key());
    QSet<QString> programKeys;
    QStringList faults;
    for (const TsMessage &message : program) {
        programKeys.insert(message.key());
        if (!listedKeys.contains(message.key()))
            faults << message.name() + " is in the program but not in the translation source";
    }
    for (const TsMessage &message : listed)
        if (!programKeys.contains(message.key()))
            faults << message.name() + " is in the translation source but no longer in the program";
    QVERIFY2(faults.isEmpty(), qPrintable(file + ".ts (run the tarnwell_lupdate target):\n" + faults.join('\n')));
}

void ResourcesTest::compiledTranslationMatchesItsSource_data()
{
    translationSourceIsFinished_data();
}

// The .qm in bin/ gives, for every message, the text of the source it was compiled from.
void ResourcesTest::compiledTranslationMatchesItsSource()
{
    QFETCH(QString, file);
    QString error;
    const QVector<TsMessage> messages = readTs(tsPath(file), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTranslator translator;
    // Loads the .qm relative to the working directory, while the messages above come from the
    // source folder; a stale .qm shows up as differing texts.
    QVERIFY2(translator.load("translations/" + file), qPrintable(file + ".qm does not load"));
    QStringList faults;
    for (const TsMessage &message : messages) {
        // The lookup needs context, source and comment as UTF-8, with a null pointer for no
        // comment. The temporary byte arrays live until the end of this statement, so the pointers
        // stay valid during the call.
        const QString compiled =
            translator.translate(message.context.toUtf8().constData(), message.source.toUtf8().constData(),
                                 message.comment.isEmpty() ? nullptr : message.comment.toUtf8().constData());
        // A message missing from the .qm gives a null string, which differs from any non-empty
        // translation. It equals an empty one, but translationSourceIsFinished() already rejects
        // those.
        if (compiled != message.translation)
            faults << QString("%1 -> \"%2\", not \"%3\"").arg(message.name(), compiled, message.translation);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(file + ".qm:\n" + faults.join('\n')));
}

void ResourcesTest::representativeTextIsTranslated_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    // Each text is paired with its translation context. The lookup needs the exact pair, so a
    // renamed class or a reworded text must be changed here too.
    const QList<QPair<QString, QString>> texts = {
        {"mainWidget", "最小化到系统托盘？"}, {"diskInfoWidget", "支持功能"},
        {"diskInfoWidget", "物理磁盘%1 %2"},  {"QObject", "磁盘概况"},
        {"noDiskWidget", "未检测到SSD"},      {"wMessageDialog", "确定"},
        {"mainWidget", "已最小化到系统托盘"},
    };
    // Chinese is left out because the test demands a text that differs from the source and has no
    // Chinese in it. Two files with seven texts give 14 rows.
    for (const QString file : {"lang_Korean", "lang_English"})
        for (const auto &text : texts)
            QTest::newRow(qPrintable(QString("%1 %2 %3").arg(file, text.first, text.second)))
                << file << text.first << text.second;
}

// Looked up the way the program looks it up, the text comes back in the file's language: Hangul in
// Korean, none in English, and no Chinese in either.
void ResourcesTest::representativeTextIsTranslated()
{
    QFETCH(QString, file);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QTranslator translator;
    QVERIFY2(translator.load("translations/" + file), qPrintable(file + ".qm does not load"));
    const QString text = translator.translate(context.toUtf8().constData(), source.toUtf8().constData());
    // A failed lookup returns a null string, which would pass the next two checks, so it is ruled
    // out first.
    QVERIFY2(!text.isEmpty(), "not translated");
    QVERIFY2(text != source, qPrintable(text));
    QVERIFY2(!hasChineseCharacters(text), qPrintable(text));
    // Compares two truth values: Korean must contain at least one Hangul character and English
    // must contain none. A Korean text under the English name fails as well.
    QCOMPARE(hasHangul(text), file == QLatin1String("lang_Korean"));
}

void ResourcesTest::helpDocumentIsInItsLanguage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("words");
    // The file names are Chinese for all three languages; only the last part differs. They are
    // relative, so pdftotext looks for them in the working directory it inherits from the test.
    QTest::newRow("Chinese") << QString("固态硬盘FAQ_中文.pdf")
                             << QStringList{"固态硬盘", "安全擦除", "良好", "pkexec", "托盘"};
    QTest::newRow("Korean") << QString("固态硬盘FAQ_韩文.pdf")
                            << QStringList{"자주 묻는 질문", "보안 삭제", "알 수 없음", "pkexec", "트레이"};
    QTest::newRow("English") << QString("固态硬盘FAQ_英文.pdf")
                             << QStringList{"Frequently Asked", "Secure erase", "Unknown", "pkexec", "tray"};
}

// The words come back out of the PDF only when their glyphs were found and embedded; the last one is
// from the last section, so a document cut short fails too. (Qt's PDF writer
// maps a glyph that an ideograph shares with a CJK radical back to the radical, 见 to ⻅ for example, so
// the Chinese words avoid such characters.)
void ResourcesTest::helpDocumentIsInItsLanguage()
{
    QFETCH(QString, file);
    QFETCH(QStringList, words);
    QString error;
    const QString text = pdfText(file, &error);
    // Checked before the words, so a missing pdftotext or an unreadable file is reported as such
    // and not as a missing word.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QString &word : words)
        QVERIFY2(text.contains(word), qPrintable(QString("%1 lacks \"%2\"").arg(file, word)));
}

// Supplies main() with the application object that QFontDatabase needs. The .moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ResourcesTest)
#include "resources_test.moc"
