// SPDX-License-Identifier: GPL-3.0-or-later
#include "render.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QVector>

#include <cmath>

namespace {

// QtSvg reports elements and attributes it does not draw as warnings and draws the rest. An authored
// picture that uses them would silently look different from what its author saw, so they count as errors.
QStringList *svgWarnings = nullptr;
QtMessageHandler handlerBeforeSvg = nullptr;

void collectSvgWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (svgWarnings && type != QtDebugMsg && type != QtInfoMsg &&
        (qstrcmp(context.category, "qt.svg") == 0 || message.contains("SVG", Qt::CaseInsensitive)))
        svgWarnings->append(message);
    else if (handlerBeforeSvg)
        handlerBeforeSvg(type, context, message);
}

class SvgWarningCollector {
public:
    SvgWarningCollector()
    {
        svgWarnings = &warnings;
        handlerBeforeSvg = qInstallMessageHandler(collectSvgWarnings);
    }
    ~SvgWarningCollector()
    {
        qInstallMessageHandler(handlerBeforeSvg);
        svgWarnings = nullptr;
    }
    QStringList warnings;
};

constexpr int kPdfResolution = 300;       // dots per inch of the PDF's layout grid
constexpr qreal kPdfMarginMm = 20.0;      // page margin on every side
constexpr qreal kPdfFooterMm = 10.0;      // room for the page number below the text
constexpr qreal kPdfFontPointSize = 10.5; // body text
constexpr qreal kPdfLineHeightPercent = 135.0;
const QColor kHeadingColor("#1289FF");
const QColor kCodeBackground("#F3F6FC");
const QColor kTableBorder("#E4E8F1");
const QColor kTableHeaderBackground("#F3F6FC");

qreal millimetresToDots(qreal mm)
{
    return mm / 25.4 * kPdfResolution;
}

void styleTable(QTextTable *table)
{
    QTextTableFormat format = table->format();
    format.setBorderCollapse(true);
    // Table lengths are in screen pixels (1/96 inch); the layout scales them to the page's resolution.
    format.setBorder(1);
    format.setBorderBrush(kTableBorder);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellSpacing(0);
    format.setCellPadding(5);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    table->setFormat(format);
    for (int column = 0; column < table->columns(); ++column) {
        QTextTableCellFormat header = table->cellAt(0, column).format().toTableCellFormat();
        header.setBackground(kTableHeaderBackground);
        table->cellAt(0, column).setFormat(header);
    }
}

// Headings in the accent colour, a looser line height than the default (which suits CJK text), code
// in the body font on a tinted ground (no monospaced font covers all three scripts), framed tables.
void styleDocument(QTextDocument *doc, const QFont &bodyFont)
{
    // Ranges are collected first: changing formats while walking the fragments would merge them.
    QVector<QPair<int, int>> headings;
    QVector<QPair<int, int>> codeSpans;
    QVector<QTextTable *> tables;
    QTextCursor cursor(doc);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        QTextBlockFormat blockFormat;
        blockFormat.setLineHeight(kPdfLineHeightPercent, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(blockFormat);
        QTextTable *table = cursor.currentTable();
        if (table && !tables.contains(table))
            tables.append(table);
        if (block.blockFormat().headingLevel() > 0)
            headings.append({block.position(), block.length() - 1});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontFixedPitch())
                codeSpans.append({it.fragment().position(), it.fragment().length()});
        }
    }

    QTextCharFormat headingFormat;
    headingFormat.setForeground(kHeadingColor);
    QTextCharFormat codeFormat;
    codeFormat.setFontFamily(bodyFont.family());
    codeFormat.setFontFixedPitch(false);
    codeFormat.setBackground(kCodeBackground);
    const auto apply = [&cursor](const QVector<QPair<int, int>> &ranges, const QTextCharFormat &format) {
        for (const auto &range : ranges) {
            cursor.setPosition(range.first);
            cursor.setPosition(range.first + range.second, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(format);
        }
    };
    apply(headings, headingFormat);
    apply(codeSpans, codeFormat);
    for (QTextTable *table : tables)
        styleTable(table);
}

int pageOf(qreal y, qreal pageHeight)
{
    return int(y / pageHeight);
}

// The layout breaks pages between lines only. A heading left alone at the foot of a page, or a table
// that straddles a break although it fits on one page, moves to the next page instead. Done in
// document order, because each move shifts what follows.
void keepTogether(QTextDocument *doc, qreal pageHeight)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        if (QTextTable *table = cursor.currentTable()) {
            const QRectF box = layout->frameBoundingRect(table);
            if (box.height() < pageHeight && pageOf(box.top(), pageHeight) != pageOf(box.bottom() - 1, pageHeight)) {
                QTextTableFormat format = table->format();
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                table->setFormat(format);
            }
            block = table->lastCursorPosition().block();
            continue;
        }
        const QTextBlock next = block.next();
        if (block.blockFormat().headingLevel() == 0 || !next.isValid())
            continue;
        // A block's box starts where the previous one ended; its first line may still go to the next page.
        const qreal nextBlockTop = layout->blockBoundingRect(next).top();
        const qreal nextLineTop = next.layout()->lineCount() > 0
                                      ? next.layout()->position().y() + next.layout()->lineAt(0).y()
                                      : nextBlockTop;
        if (pageOf(layout->blockBoundingRect(block).top(), pageHeight) != pageOf(nextLineTop, pageHeight)) {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.mergeBlockFormat(format);
        }
    }
}

} // namespace

QString renderSvgToPng(const QString &svgPath, const QString &pngPath, int width, int height)
{
    if (!QFileInfo(svgPath).isFile())
        return QString("no such SVG file: %1").arg(svgPath);
    SvgWarningCollector collector;
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return QString("%1 is not a valid SVG picture%2")
            .arg(svgPath, collector.warnings.isEmpty() ? QString() : ": " + collector.warnings.join("; "));

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    if (!collector.warnings.isEmpty())
        return QString("%1 uses what QtSvg does not draw: %2").arg(svgPath, collector.warnings.join("; "));
    if (!image.save(pngPath, "PNG"))
        return QString("cannot write %1").arg(pngPath);
    return QString();
}

namespace {

QString layOutPdf(const QString &markdownPath, const QString &pdfPath, const QString &fontFamily)
{
    QFile input(markdownPath);
    if (!input.open(QIODevice::ReadOnly))
        return QString("cannot read %1: %2").arg(markdownPath, input.errorString());
    const QString markdown = QString::fromUtf8(input.readAll());
    if (markdown.trimmed().isEmpty())
        return QString("%1 is empty").arg(markdownPath);
    if (!QFontDatabase().families().contains(fontFamily))
        return QString("font family \"%1\" is not installed (Debian package fonts-noto-cjk)").arg(fontFamily);

    QPdfWriter writer(pdfPath);
    writer.setResolution(kPdfResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm), QPageLayout::Millimeter);
    writer.setCreator("Tarnwell resgen");

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&writer);
    QFont font(fontFamily);
    font.setPointSizeF(kPdfFontPointSize);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setMarkdown(markdown);
    styleDocument(&doc, font);
    const QString title = doc.metaInformation(QTextDocument::DocumentTitle);
    writer.setTitle(title.isEmpty() ? doc.begin().text() : title);

    const qreal pageWidth = writer.width();
    // Whole dots, so that the layout's page breaks (kept in 1/64 units) fall exactly where pages are cut.
    const qreal bodyHeight = std::floor(writer.height() - millimetresToDots(kPdfFooterMm));
    doc.setPageSize(QSizeF(pageWidth, bodyHeight));
    keepTogether(&doc, bodyHeight);
    // The moves above relayout only part of the document; lay it out whole before it is counted and drawn.
    doc.markContentsDirty(0, doc.characterCount());
    // The layout stretches the root frame past the last page, so count the pages the text reaches.
    const QRectF lastBlock = doc.documentLayout()->blockBoundingRect(doc.lastBlock());
    const int pages = pageOf(lastBlock.bottom() - 1, bodyHeight) + 1;

    QPainter painter;
    if (!painter.begin(&writer))
        return QString("cannot write %1").arg(pdfPath);
    QFont footerFont(font);
    footerFont.setPointSizeF(kPdfFontPointSize * 0.8);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        painter.translate(0, -page * bodyHeight);
        // A paragraph that runs onto the next page is drawn whole; only this page's share may show.
        painter.setClipRect(QRectF(0, page * bodyHeight, pageWidth, bodyHeight));
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, page * bodyHeight, pageWidth, bodyHeight);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(footerFont);
        painter.setPen(QColor("#919BB0"));
        painter.drawText(QRectF(0, bodyHeight, pageWidth, writer.height() - bodyHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QString("%1 / %2").arg(page + 1).arg(pages));
    }
    if (!painter.end())
        return QString("cannot finish %1").arg(pdfPath);
    return QString();
}

// The creation date as SOURCE_DATE_EPOCH gives it, so that a rebuild of the same source writes the
// same bytes; without it the PDF keeps the time of its layout.
QString stampSourceDate(const QString &pdfPath)
{
    const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
    if (epoch.isEmpty())
        return QString();
    bool ok = false;
    const qint64 seconds = epoch.toLongLong(&ok);
    if (!ok || seconds < 0)
        return QString("SOURCE_DATE_EPOCH \"%1\" is not a count of seconds").arg(QString::fromLatin1(epoch));
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadWrite))
        return QString("cannot reopen %1: %2").arg(pdfPath, file.errorString());
    QByteArray pdf = file.readAll();
    if (!replaceCreationDate(&pdf, seconds))
        return QString("%1 has no creation date to set").arg(pdfPath);
    if (!file.seek(0) || file.write(pdf) != pdf.size())
        return QString("cannot write %1: %2").arg(pdfPath, file.errorString());
    return QString();
}

} // namespace

bool replaceCreationDate(QByteArray *pdf, qint64 epochSeconds)
{
    static const QByteArray kKey = "/CreationDate (";
    const int at = pdf->indexOf(kKey);
    if (at < 0)
        return false;
    const int valueStart = at + kKey.size();
    const int valueEnd = pdf->indexOf(')', valueStart);
    const QByteArray date =
        "D:" + QDateTime::fromSecsSinceEpoch(epochSeconds, Qt::UTC).toString("yyyyMMddHHmmss").toLatin1() + "Z";
    if (valueEnd < 0 || valueEnd - valueStart < date.size())
        return false;
    // The cross-reference table holds byte offsets: the file keeps its length, a shorter date is
    // followed by blanks after the string.
    const int oldLength = valueEnd - valueStart;
    pdf->replace(valueStart, oldLength + 1, date + ')' + QByteArray(oldLength - date.size(), ' '));
    return true;
}

QString renderMarkdownToPdf(const QString &markdownPath, const QString &pdfPath, const QString &fontFamily)
{
    const QString error = layOutPdf(markdownPath, pdfPath, fontFamily);
    if (!error.isEmpty())
        return error;
    const QString stampError = stampSourceDate(pdfPath);
    if (!stampError.isEmpty())
        QFile::remove(pdfPath);
    return stampError;
}

QString registerFontFile(const QString &fontPath, QStringList *families)
{
    if (!QFileInfo(fontPath).isFile())
        return QString("no such font file: %1").arg(fontPath);
    const int id = QFontDatabase::addApplicationFont(fontPath);
    if (id < 0)
        return QString("%1 holds no font the font database can register").arg(fontPath);
    *families = QFontDatabase::applicationFontFamilies(id);
    if (families->isEmpty())
        return QString("%1 registered without a font family").arg(fontPath);
    return QString();
}
