#pragma once
// Reads back what a report wrote to a PDF file, with the poppler tools (pdftotext, pdfinfo, pdfimages,
// pdffonts). Each returns an empty result when its tool fails.
#include <QString>
#include <QStringList>

// The text of the pages from `first` to `last` (1-based; 0: to the end), laid out as on the page.
QString PdfText(const QString& pdf, int first = 1, int last = 0);
// The text of each page, in turn.
QStringList PdfPageTexts(const QString& pdf);
int PdfPageCount(const QString& pdf);
// For each page, how many pictures are drawn on it.
QList<int> PdfPicturesPerPage(const QString& pdf);
// The names of the fonts the file uses.
QStringList PdfFonts(const QString& pdf);
