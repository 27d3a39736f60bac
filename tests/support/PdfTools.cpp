/*
 * Runs the poppler tools and reads their standard output: text from pdftotext, the page count from
 * pdfinfo, and the tables of pdfimages and pdffonts cut into columns.
 */
#include "PdfTools.h"

#include <QProcess>
#include <QRegularExpression>

namespace
{

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout after a minute, a crash or a nonzero exit each give the empty string.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The rows of a tool's table, after its two heading lines.
QList<QStringList> TableRows(const QString& output)
{
    QList<QStringList> rows;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts at 2 to pass the heading line and the line of dashes under it.
    for (int i = 2; i < lines.size(); ++i)
        rows << lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return rows;
}

} // namespace

QString PdfText(const QString& pdf, int first, int last)
{
    QStringList arguments{QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(first)};
    if (last > 0)
        arguments << QStringLiteral("-l") << QString::number(last);
    arguments << pdf << QStringLiteral("-");
    return Run(QStringLiteral("pdftotext"), arguments);
}

QStringList PdfPageTexts(const QString& pdf)
{
    QStringList pages;
    const int count = PdfPageCount(pdf);
    for (int page = 1; page <= count; ++page)
        pages << PdfText(pdf, page, page);
    return pages;
}

int PdfPageCount(const QString& pdf)
{
    // MultilineOption lets ^ match at the start of each line of the pdfinfo report.
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QList<int> PdfPicturesPerPage(const QString& pdf)
{
    QList<int> perPage(PdfPageCount(pdf), 0);
    for (const QStringList& row : TableRows(Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})))
    {
        // Soft masks belong to the picture before them.
        const int page = row.value(0).toInt();
        // Column 2 is the type; rows for pages beyond the count from pdfinfo are left out.
        if (page >= 1 && page <= perPage.size() && row.value(2) == QStringLiteral("image"))
            ++perPage[page - 1];
    }
    return perPage;
}

QStringList PdfFonts(const QString& pdf)
{
    QStringList fonts;
    for (const QStringList& row : TableRows(Run(QStringLiteral("pdffonts"), {pdf})))
        fonts << row.value(0);
    return fonts;
}
