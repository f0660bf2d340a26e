// SPDX-License-Identifier: GPL-3.0-or-later
// resgen: runs without a display (offscreen platform) as a step of the build.
//   resgen svg IN.svg OUT.png WIDTH HEIGHT
//   resgen pdf IN.md OUT.pdf [FONT_FAMILY]
//   resgen font FILE
#include "render.h"

#include <QGuiApplication>
#include <QHash>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

const char *const kUsage = "usage: resgen svg IN.svg OUT.png WIDTH HEIGHT\n"
                           "       resgen pdf IN.md OUT.pdf [FONT_FAMILY]   (default family: Noto Sans CJK SC)\n"
                           "       resgen font FILE\n";

int usageError(const QString &why)
{
    QTextStream(stderr) << "resgen: " << why << "\n" << kUsage;
    return 2;
}

// Build machines often run without a login session, where Qt notes on every start that it chose a
// runtime folder itself. That note says nothing about the job, so it is left out of the build log.
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

int finish(const QString &error)
{
    if (error.isEmpty())
        return 0;
    QTextStream(stderr) << "resgen: " << error << "\n";
    return 1;
}

bool parseSize(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value > 0 && *value <= 8192;
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts and painting need a platform plugin; the build has no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The same input gives the same bytes: Qt's PDF writer numbers its objects in the order of a
    // QHash (seeded at random unless told otherwise) and writes the creation date in local time.
    qSetGlobalQHashSeed(0);
    setenv("TZ", "UTC", 1);
    qInstallMessageHandler(quietMessages);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usageError("no mode given");
    const QString mode = args.at(0);

    if (mode == "svg") {
        if (args.size() != 5)
            return usageError("svg takes IN.svg OUT.png WIDTH HEIGHT");
        int width = 0;
        int height = 0;
        if (!parseSize(args.at(3), &width) || !parseSize(args.at(4), &height))
            return usageError(QString("bad size %1 x %2 (whole pixels, 1 to 8192)").arg(args.at(3), args.at(4)));
        return finish(renderSvgToPng(args.at(1), args.at(2), width, height));
    }
    if (mode == "pdf") {
        if (args.size() != 3 && args.size() != 4)
            return usageError("pdf takes IN.md OUT.pdf [FONT_FAMILY]");
        const QString family = args.size() == 4 ? args.at(3) : QString("Noto Sans CJK SC");
        return finish(renderMarkdownToPdf(args.at(1), args.at(2), family));
    }
    if (mode == "font") {
        if (args.size() != 2)
            return usageError("font takes FILE");
        QStringList families;
        const QString error = registerFontFile(args.at(1), &families);
        if (error.isEmpty())
            QTextStream(stdout) << args.at(1) << ": " << families.join(", ") << "\n";
        return finish(error);
    }
    return usageError(QString("unknown mode \"%1\"").arg(mode));
}
