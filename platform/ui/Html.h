#pragma once
// The small HTML of captions and labels (<B>, <I>, <U>, <BR>, <P align=...>, <FONT color=... size=...
// face=...>,
// <#Field> placeholders) turned into Qt rich text.
#include <QString>

class TDataSet;

// Qt rich text for a caption written in the small HTML; tags are matched without regard to letter case.
QString HtmlToRichText(const QString& html);

// Replaces each <#FieldName> with the HTML-escaped text of that field of the dataset's current record; an
// unknown field or a closed dataset gives an empty text.
QString ExpandFieldPlaceholders(const QString& html, const TDataSet* dataSet);
