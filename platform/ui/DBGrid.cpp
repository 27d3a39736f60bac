#include "platform/ui/DBGrid.h"

#include "platform/ui/Application.h"
#include "platform/ui/FocusMark.h"
#include "platform/ui/WorkProgress.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <utility>

namespace
{

bool ToBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
    {
        const QString text = value.toString().trimmed();
        return text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("1");
    }
    return value.toBool();
}

QDateTime ToDateTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString();
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return dt;
}

// A date column shows the date; a time stamp also its time of day, unless that is midnight.
QString DateText(const QVariant& value, TFieldType type)
{
    if (value.isNull())
        return QString();
    const QDateTime dt = ToDateTime(value);
    if (!dt.isValid())
        return value.toString();
    const QLocale locale;
    const QString date = locale.toString(dt.date(), QLocale::ShortFormat);
    if (type == TFieldType::ftDate || dt.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(dt.time(), QLocale::ShortFormat);
}

// Draws a boolean cell's check box in the middle of the cell, and a plain text cell with one text layout.
class TDBGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant check = index.data(Qt::CheckStateRole);
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        if (!check.isValid())
        {
            PaintText(painter, cell, style, index);
            return;
        }
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

        QStyleOptionViewItem box = cell;
        box.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QSize size = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, widget).size();
        box.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
        box.state &= ~QStyle::State_HasFocus;
        box.state |= check.value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

private:
    // A plain text cell lays its text out once: the style's own drawing measures, elides and lays it out
    // again for every cell, most of a repaint's time. The style still draws the cell's background and
    // selection; the text goes where, and in the colour, the style would put it. The focused cell is left
    // to the style, whose focus frame is drawn over the text.
    void PaintText(QPainter* painter, QStyleOptionViewItem& cell, QStyle* style,
                   const QModelIndex& index) const
    {
        const QStyleOptionViewItem::ViewItemFeatures plain =
            QStyleOptionViewItem::None | QStyleOptionViewItem::Alternate;
        if ((cell.features & ~plain) != QStyleOptionViewItem::HasDisplay || !cell.showDecorationSelected ||
            cell.text.contains(QChar::LineSeparator) || cell.text.contains(QLatin1Char('\n')) ||
            (cell.state & (QStyle::State_Editing | QStyle::State_HasFocus)))
        {
            QStyledItemDelegate::paint(painter, cell, index);
            return;
        }
        const QWidget* widget = cell.widget;
        const QString text = cell.text;
        cell.text.clear();
        cell.features &= ~QStyleOptionViewItem::HasDisplay;
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        if (text.isEmpty())
            return;

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect rect = cell.rect.adjusted(margin, 0, -margin, 0);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(cell.direction);
        textOption.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));

        QTextLayout layout(text, cell.font);
        layout.setTextOption(textOption);
        QTextLine line = LayOut(layout, rect.width());
        if (line.isValid() && line.naturalTextWidth() > rect.width())
        {
            layout.setText(cell.fontMetrics.elidedText(text, cell.textElideMode, rect.width()));
            line = LayOut(layout, rect.width());
        }
        if (!line.isValid())
            return;
        const QSize size(rect.width(), int(line.height()));
        const QRect place =
            QStyle::alignedRect(cell.direction, cell.displayAlignment & Qt::AlignVertical_Mask, size, rect);

        QPalette::ColorGroup group =
            cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
            group = QPalette::Inactive;
        const bool selected = cell.state & QStyle::State_Selected;
        painter->save();
        painter->setClipRect(cell.rect);
        painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        layout.draw(painter, place.topLeft());
        painter->restore();
    }

    static QTextLine LayOut(QTextLayout& layout, int width)
    {
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
        {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        return line;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Model

TDBGridModel::TDBGridModel(QObject* parent) : QAbstractTableModel(parent), m_rows(kCachedRows) {}

TDBGridModel::~TDBGridModel() = default;

void TDBGridModel::SetDataSource(TDataSource* source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
    {
        connect(source, &TDataSource::DataChange, this, &TDBGridModel::OnDataChange);
        connect(source, &TDataSource::StateChange, this, &TDBGridModel::OnStateChange);
        connect(source, &QObject::destroyed, this, &TDBGridModel::Rebind, Qt::QueuedConnection);
    }
    Rebind();
}

void TDBGridModel::Rebind()
{
    TDataSet* dataSet = m_source ? m_source->DataSet() : nullptr;
    if (dataSet != m_dataSet)
    {
        if (m_dataSet)
            disconnect(m_dataSet, nullptr, this, nullptr);
        m_dataSet = dataSet;
        if (dataSet)
            connect(dataSet, &TDataSet::RowsChanged, this, &TDBGridModel::OnRowsChanged);
        Reload(true);
        return;
    }
    if (m_wasActive != (dataSet && dataSet->Active()))
        Reload(false);
}

// Forgets every row. The columns stay as they are unless their number changes, so the widths and the order
// the user gave them survive a reopen.
void TDBGridModel::Reload(bool dataSetChanged)
{
    emit RowsReloading();
    const bool active = m_dataSet && m_dataSet->Active();
    m_wasActive = active;
    const int before = columnCount();
    const int after = m_columns.isEmpty() ? (active ? m_dataSet->FieldCount() : 0) : m_columns.size();
    if (dataSetChanged || before != after)
    {
        beginResetModel();
        m_rowCount = 0;
        m_rows.clear();
        MapFields();
        endResetModel();
    }
    else
    {
        ForgetRows();
        MapFields();
        if (after > 0)
            emit headerDataChanged(Qt::Horizontal, 0, after - 1);
    }
    SyncCurrentRow();
}

void TDBGridModel::SetColumns(const QList<TDBGridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    MapFields();
    endResetModel();
    SyncCurrentRow();
}

TDBGridColumn TDBGridModel::ColumnAt(int column) const
{
    if (column >= 0 && column < m_columns.size())
        return m_columns.at(column);
    TDBGridColumn made;
    if (m_dataSet && column >= 0 && column < m_dataSet->FieldCount())
    {
        const TField* field = m_dataSet->Fields().at(column);
        made.FieldName = field->FieldName();
        if (field->DataType() == TFieldType::ftInteger || field->DataType() == TFieldType::ftFloat)
            made.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    return made;
}

TField* TDBGridModel::ColumnField(int column) const
{
    const int index = m_fieldIndex.value(column, -1);
    if (!m_dataSet || !m_dataSet->Active() || index < 0 || index >= m_dataSet->FieldCount())
        return nullptr;
    return m_dataSet->Fields().at(index);
}

// Fields are looked up by name each time the dataset opens: a reopened query may have other fields.
void TDBGridModel::MapFields()
{
    const bool active = m_dataSet && m_dataSet->Active();
    m_fieldIndex.clear();
    const int count = m_columns.isEmpty() ? (active ? m_dataSet->FieldCount() : 0) : m_columns.size();
    for (int column = 0; column < count; ++column)
    {
        const TField* field = active ? m_dataSet->FindField(ColumnAt(column).FieldName) : nullptr;
        m_fieldIndex << (field ? field->Index() : -1);
    }
}

int TDBGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TDBGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fieldIndex.size());
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The fixed first column marks rows without numbering them.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::DisplayRole)
    {
        const TDBGridColumn column = ColumnAt(section);
        if (column.BlankHeader)
            return QString();
        return column.Header.isEmpty() ? column.FieldName : column.Header;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_dataSet || !m_dataSet->Active())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(int(ColumnAt(index.column()).Alignment));
    if (role != Qt::DisplayRole && role != Qt::CheckStateRole)
        return QVariant();
    const int fieldIndex = m_fieldIndex.value(index.column(), -1);
    if (fieldIndex < 0)
        return QVariant();
    return FieldData(CellValue(index.row(), fieldIndex), index.column(), role);
}

QVariant TDBGridModel::CellValue(int row, int fieldIndex) const
{
    QVariant value;
    try
    {
        // A row that cannot be read is left empty; painting goes on.
        QuietWhileHeld(
            [&]
            {
                // The current record comes from the dataset itself: always up to date, also while it is
                // edited.
                if (row == m_dataSet->RecNo())
                {
                    value = m_dataSet->FieldValue(fieldIndex);
                    return;
                }
                const QVariantList* values = m_rows.object(row);
                if (!values)
                {
                    values = new QVariantList(m_dataSet->RowValues(row));
                    m_rows.insert(row, const_cast<QVariantList*>(values));
                }
                value = values->value(fieldIndex);
            });
    }
    catch (const std::exception& e)
    {
        // The error shows where the program touches the dataset itself.
        qWarning("Grid could not read row %d: %s", row, e.what());
    }
    return value;
}

QVariant TDBGridModel::FieldData(const QVariant& value, int column, int role) const
{
    const TField* field = ColumnField(column);
    if (!field)
        return QVariant();
    if (field->DataType() == TFieldType::ftBoolean)
    {
        // A row without a value (the empty side of an outer join) shows no box at all.
        if (role != Qt::CheckStateRole || value.isNull() || value.toString().trimmed().isEmpty())
            return QVariant();
        return QVariant::fromValue(ToBool(value) ? Qt::Checked : Qt::Unchecked);
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (field->DataType())
    {
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return DateText(value, field->DataType());
    default:
        return field->TextOf(value);
    }
}

bool TDBGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->Active() && m_dataSet->CanFetchMore();
}

void TDBGridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try
    {
        m_dataSet->FetchMore(kFetchBatch);
    }
    catch (const std::exception& e)
    {
        qWarning("Grid could not fetch rows: %s", e.what());
    }
    SyncRowCount();
}

// Brings the view's rows in line with the rows the dataset has fetched.
void TDBGridModel::SyncRowCount()
{
    int fetched = 0;
    try
    {
        fetched = m_dataSet && m_dataSet->Active() ? m_dataSet->FetchedRecordCount() : 0;
    }
    catch (const std::exception& e)
    {
        qWarning("Grid could not count rows: %s", e.what());
        return;
    }
    if (fetched > m_rowCount)
    {
        beginInsertRows(QModelIndex(), m_rowCount, fetched - 1);
        m_rowCount = fetched;
        endInsertRows();
    }
    else if (fetched < m_rowCount)
    {
        beginRemoveRows(QModelIndex(), fetched, m_rowCount - 1);
        m_rowCount = fetched;
        m_rows.clear();
        endRemoveRows();
    }
}

bool TDBGridModel::EnsureRow(int row)
{
    if (row < 0 || !m_dataSet || !m_dataSet->Active())
        return false;
    try
    {
        while (row >= m_dataSet->FetchedRecordCount() && m_dataSet->CanFetchMore())
            m_dataSet->FetchMore(qMax(kFetchBatch, row + 1 - m_dataSet->FetchedRecordCount()));
    }
    catch (const std::exception& e)
    {
        qWarning("Grid could not fetch rows: %s", e.what());
    }
    SyncRowCount();
    return row < m_rowCount;
}

int TDBGridModel::FetchAllRows()
{
    if (!m_dataSet || !m_dataSet->Active())
        return -1;
    try
    {
        while (m_dataSet->CanFetchMore())
            m_dataSet->FetchMore(kFetchBatch * 16);
    }
    catch (const std::exception& e)
    {
        qWarning("Grid could not fetch rows: %s", e.what());
    }
    SyncRowCount();
    return m_rowCount - 1;
}

QVariantList TDBGridModel::CurrentValues() const
{
    QVariantList values;
    const int count = m_dataSet->FieldCount();
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values << m_dataSet->FieldValue(i);
    return values;
}

// A record that differs from what was read at its position means rows were added, deleted or re-sorted
// behind the grid's back.
bool TDBGridModel::RowsMovedUnderUs(int row) const
{
    if (row < 0 || m_dataSet->State() != TDataSetState::dsBrowse)
        return false;
    const QVariantList* cached = m_rows.object(row);
    return cached && *cached != CurrentValues();
}

void TDBGridModel::ForgetRows()
{
    m_rows.clear();
    if (m_rowCount == 0)
        return;
    beginRemoveRows(QModelIndex(), 0, m_rowCount - 1);
    m_rowCount = 0;
    endRemoveRows();
}

void TDBGridModel::SyncCurrentRow()
{
    const int row = m_dataSet && m_dataSet->Active() ? m_dataSet->RecNo() : -1;
    SyncRowCount();
    if (row >= m_rowCount)
        EnsureRow(row);
    emit CurrentRowChanged(row);
}

void TDBGridModel::OnDataChange(TField* field)
{
    Rebind();
    if (!m_dataSet || !m_dataSet->Active())
        return;
    const int row = m_dataSet->RecNo();
    if (field)
    {
        if (row >= 0 && row < m_rowCount)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    if (RowsMovedUnderUs(row))
        ForgetRows();
    SyncCurrentRow();
}

void TDBGridModel::OnStateChange()
{
    Rebind(); // opening and closing rebuild the model
    // Leaving the edit state: the record shows its stored values again.
    const int row = m_dataSet && m_dataSet->Active() ? m_dataSet->RecNo() : -1;
    if (row >= 0 && row < m_rowCount)
    {
        m_rows.remove(row);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

void TDBGridModel::OnRowsChanged()
{
    if (m_source && m_source->DataSet() != m_dataSet)
    {
        Rebind();
        return;
    }
    Reload(false);
}

// ---------------------------------------------------------------------------------------------------
// View

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), m_model(new TDBGridModel(this))
{
    setModel(m_model);
    setItemDelegate(new TDBGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);

    // The fixed first column marks the current row; rows are all of one height.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(22);
    rows->setFixedWidth(20);
    rows->setSectionsClickable(false);

    connect(header, &QHeaderView::sectionClicked, this, &TDBGrid::SortByColumn);
    connect(header, &QHeaderView::sectionResized, this, &TDBGrid::FitLastColumn);
    connect(header, &QHeaderView::sectionMoved, this, &TDBGrid::FitLastColumn);
    connect(m_model, &TDBGridModel::CurrentRowChanged, this, &TDBGrid::SelectRow);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDBGrid::ApplyColumnWidths);
    connect(m_model, &TDBGridModel::RowsReloading, this, &TDBGrid::NoteCurrentRowPlace);
    // Rows that could not be read while another program held their table are read when it lets go.
    connect(&TLockWatch::Instance(), &TLockWatch::Released, viewport(), qOverload<>(&QWidget::update));
}

// A list read again is often closed, opened and moved back to its record in one go: the place noted
// before the first of those holds for each of them, until the program is back in its message loop.
void TDBGrid::NoteCurrentRowPlace()
{
    if (m_rowsAboveCurrent >= 0)
        return;
    const int current = Row();
    const int top = rowAt(0);
    const int bottom = rowAt(viewport()->height() - 1);
    if (current < 0 || top < 0 || current < top || (bottom >= 0 && current > bottom))
        return;
    m_rowsAboveCurrent = current - top;
    QTimer::singleShot(0, this, [this] { m_rowsAboveCurrent = -1; });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSource(TDataSource* source)
{
    m_model->SetDataSource(source);
}

void TDBGrid::SetColumns(const QList<TDBGridColumn>& columns)
{
    m_model->SetColumns(columns);
    ApplyColumnWidths();
}

void TDBGrid::ApplyColumnWidths()
{
    QHeaderView* header = horizontalHeader();
    const int columns = m_model->Columns().size();
    for (int column = 0; column < columns; ++column)
    {
        if (m_stretchLast && column == columns - 1)
            continue;
        header->resizeSection(column, DesignedWidth(column));
    }
    FitLastColumn();
}

int TDBGrid::DesignedWidth(int column) const
{
    const QHeaderView* header = horizontalHeader();
    const QFontMetrics metrics(header->font());
    const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    const QString heading = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int wanted = heading.trimmed().isEmpty() ? 0 : metrics.horizontalAdvance(heading) + margins;
    return qMax(m_model->Columns().value(column).Width, wanted);
}

void TDBGrid::SetFillWithLastColumn(bool fill)
{
    m_fillLast = fill;
    // Scrolled by the pixel, the grid's end shows the last column whole against the right edge.
    setHorizontalScrollMode(fill ? ScrollPerPixel : ScrollPerItem);
    FitLastColumn();
}

void TDBGrid::SetAskForAllColumns(bool ask)
{
    m_askForAllColumns = ask;
    updateGeometry();
}

QSize TDBGrid::sizeHint() const
{
    QSize size = QTableView::sizeHint();
    if (!m_askForAllColumns)
        return size;
    int columns = 0;
    for (int column = 0; column < m_model->Columns().size(); ++column)
        columns += DesignedWidth(column);
    const int rowHeader = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    const int sides =
        rowHeader + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    size.setWidth(qMax(size.width(), columns + sides));
    return size;
}

void TDBGrid::FitLastColumn()
{
    QHeaderView* header = horizontalHeader();
    if (!m_fillLast || m_fitting || header->count() == 0)
        return;
    m_fitting = true;
    const int last = header->logicalIndex(header->count() - 1);
    const int others = header->length() - header->sectionSize(last);
    header->resizeSection(last, qMax(DesignedWidth(last), viewport()->width() - others));
    m_fitting = false;
}

void TDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    FitLastColumn();
}

int TDBGrid::DateTimeColumnWidth()
{
    // A late date and time with two-digit fields everywhere is as wide as any the locale writes.
    const QDateTime widest(QDate(2000, 12, 28), QTime(23, 58));
    const QString stamp = DateText(widest, TFieldType::ftDateTime);
    return QFontMetrics(QApplication::font("TDBGrid")).horizontalAdvance(stamp) + 16;
}

void TDBGrid::SetStretchLastColumn(bool stretch)
{
    m_stretchLast = stretch;
    QHeaderView* header = horizontalHeader();
    header->setStretchLastSection(false);
    // A stretched section only grows: it starts from its least width, then takes what is left.
    if (stretch && header->count() > 0)
        header->resizeSection(header->count() - 1, header->minimumSectionSize());
    header->setStretchLastSection(stretch);
    ApplyColumnWidths();
}

void TDBGrid::SetSelectionColor(const QColor& color)
{
    QPalette colours = palette();
    // Dark letters on a light selection, light letters on a dark one.
    const QColor text = color.lightness() > 127 ? QColor(Qt::black) : QColor(Qt::white);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    {
        colours.setColor(group, QPalette::Highlight, color);
        colours.setColor(group, QPalette::HighlightedText, text);
    }
    setPalette(colours);
}

QColor TDBGrid::SelectionColor() const
{
    return palette().color(QPalette::Active, QPalette::Highlight);
}

int TDBGrid::Row() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TDBGrid::SelectRow(int row)
{
    m_syncing = true;
    if (row < 0)
        selectionModel()->clear();
    else
    {
        int column = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
        const QModelIndex target = m_model->index(row, qMax(column, 0));
        if (target.isValid())
        {
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
            if (m_rowsAboveCurrent >= 0)
                scrollTo(m_model->index(qMax(0, row - m_rowsAboveCurrent), target.column()), PositionAtTop);
            scrollTo(target);
        }
    }
    m_syncing = false;
}

void TDBGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    ReadDeferredRowsWhenIdle();
    // The current row is framed while the keyboard is in the grid; a grid without rows is framed whole.
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    const QModelIndex current = currentIndex();
    if (!current.isValid())
    {
        PaintRowFocusMark(painter, viewport()->rect(), palette(), false);
        return;
    }
    const QRect row(-horizontalOffset(), rowViewportPosition(current.row()), horizontalHeader()->length(),
                    rowHeight(current.row()));
    PaintRowFocusMark(painter, row.intersected(viewport()->rect()), palette(),
                      selectionModel()->isSelected(current));
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The frame round the current row moves with it.
    if (hasFocus())
        viewport()->update();
    if (m_syncing || !current.isValid())
        return;
    TDataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || dataSet->RecNo() == current.row())
        return;
    MoveDataSetTo(current.row(), dataSet->RecNo());
}

void TDBGrid::MoveDataSetTo(int row, int previousRow)
{
    TDataSet* dataSet = DataSet();
    Guarded(
        [&]
        {
            QuietWhileHeld(
                [&]
                {
                    if (OnRowChanging)
                        OnRowChanging(this, previousRow, row);
                    dataSet->SetRecNo(row);
                });
        });
    // A move that failed leaves the grid on the record the dataset stands on.
    if (dataSet && dataSet->Active() && dataSet->RecNo() != row)
        SelectRow(dataSet->RecNo());
}

QModelIndex TDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+End goes to the dataset's last row, not to the last row the view has seen so far.
    if (cursorAction == MoveEnd && modifiers.testFlag(Qt::ControlModifier))
    {
        const int last = m_model->FetchAllRows();
        if (last >= 0)
            return m_model->index(last, qMax(currentIndex().column(), 0));
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // The release that ends a double click is no second click.
    if (std::exchange(m_releaseEndsDoubleClick, false))
        return;
    if (event->button() == Qt::LeftButton && OnClick)
        Guarded([this] { OnClick(this); });
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    m_releaseEndsDoubleClick = true;
    if (event->button() == Qt::LeftButton && OnDblClick)
        Guarded([this] { OnDblClick(this); });
}

void TDBGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popupMenu)
    {
        QTableView::contextMenuEvent(event);
        return;
    }
    // The menu acts on the current record, so the row clicked becomes current first.
    if (event->reason() == QContextMenuEvent::Mouse)
    {
        const QModelIndex clicked = indexAt(event->pos());
        if (clicked.isValid() && clicked.row() != Row())
            selectionModel()->setCurrentIndex(clicked, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }
    m_popupMenu->exec(event->globalPos());
}

void TDBGrid::SortByColumn(int column)
{
    TDataSet* dataSet = DataSet();
    const TField* field = m_model->ColumnField(column);
    if (!dataSet || !field)
        return;
    const QString fieldName = field->FieldName();
    Guarded(
        [&]
        {
            bool allow = true;
            if (OnCanSort)
                OnCanSort(this, column, allow);
            if (!allow)
                return;
            const bool sameField = fieldName.compare(dataSet->SortField(), Qt::CaseInsensitive) == 0;
            const bool ascending = sameField ? !dataSet->SortAscending() : true;
            // The dataset keeps its current record across the sort, which on a long list may read the
            // whole list in the new order.
            const TWorkProgress progress(this, dataSet);
            dataSet->SetSortField(fieldName, ascending);
            if (OnClickSort)
                OnClickSort(this, column);
        });
    if (dataSet->Active())
        SelectRow(dataSet->RecNo());
}

// A list that opened with only its first page read reads the rest once that page is on the screen.
void TDBGrid::ReadDeferredRowsWhenIdle()
{
    const TDataSet* dataSet = DataSet();
    if (m_readingDeferred || !dataSet || !dataSet->Active() || !dataSet->HasDeferredRows())
        return;
    m_readingDeferred = true;
    QTimer::singleShot(0, this,
                       [this]
                       {
                           m_readingDeferred = false;
                           TDataSet* rows = DataSet();
                           if (!rows || !rows->Active() || !rows->HasDeferredRows())
                               return;
                           // Nobody asked for it: a table file held by another program leaves the rest
                           // to read at a later paint.
                           Guarded(
                               [&]
                               {
                                   QuietWhileHeld(
                                       [&]
                                       {
                                           const TWorkProgress progress(this, rows);
                                           rows->ReadDeferredRows();
                                       });
                               });
                       });
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Delete && OnDeleteKey)
    {
        event->accept();
        Guarded([this] { OnDeleteKey(this); });
        return;
    }
    QTableView::keyPressEvent(event);
}
