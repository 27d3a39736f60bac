#pragma once
// The data-aware grid: a table view over the dataset of a data source. Its model learns the rows as the
// view needs them, so a list of any length opens at once; the grid's current row follows the dataset's
// record and moving in the grid moves the dataset.
#include "platform/db/DB.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QCache>
#include <QMenu>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <functional>

struct TDBGridColumn
{
    QString FieldName;
    QString Header; // empty: the field name, unless BlankHeader
    int Width = 64;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The column's header shows nothing.
    bool BlankHeader = false;
};

class TDBGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TDBGridModel(QObject* parent = nullptr);
    ~TDBGridModel() override;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return m_source; }
    TDataSet* DataSet() const { return m_dataSet; }

    // Without columns the grid shows every field of the dataset in its order.
    void SetColumns(const QList<TDBGridColumn>& columns);
    const QList<TDBGridColumn>& Columns() const { return m_columns; }
    // The column as shown: the set column, or the one made for a field.
    TDBGridColumn ColumnAt(int column) const;
    // The field a column shows; nullptr when the dataset is closed or has no such field.
    TField* ColumnField(int column) const;

    // Makes rows up to `row` known to the view, fetching them when needed; false when there is no such row.
    bool EnsureRow(int row);
    // Fetches every row; returns the last row, -1 when there is none.
    int FetchAllRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Rows the view asks for at a time, and rows whose values are kept for painting.
    static constexpr int kFetchBatch = 256;
    static constexpr int kCachedRows = 4096;

signals:
    // The dataset stands on another row (-1: none).
    void CurrentRowChanged(int row);
    // The rows are about to be read again; CurrentRowChanged follows once they are.
    void RowsReloading();

private:
    void Rebind();
    void Reload(bool dataSetChanged);
    void OnDataChange(TField* field);
    void OnStateChange();
    void OnRowsChanged();
    void ForgetRows();
    void SyncRowCount();
    void MapFields();
    void SyncCurrentRow();
    bool RowsMovedUnderUs(int row) const;
    QVariantList CurrentValues() const;
    QVariant CellValue(int row, int fieldIndex) const;
    QVariant FieldData(const QVariant& value, int column, int role) const;

    QPointer<TDataSource> m_source;
    QPointer<TDataSet> m_dataSet;
    QList<TDBGridColumn> m_columns;
    QList<int> m_fieldIndex; // per shown column: the field's index, -1 when missing
    int m_rowCount = 0;
    bool m_wasActive = false;
    mutable QCache<int, QVariantList> m_rows;
};

class TDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return m_model->DataSource(); }
    TDataSet* DataSet() const { return m_model->DataSet(); }
    TDBGridModel* GridModel() const { return m_model; }

    // Sets the columns with their widths; a column is never narrower than its heading in the grid's font.
    void SetColumns(const QList<TDBGridColumn>& columns);
    // The width of a column that shows a date with its time of day in the grids' font.
    static int DateTimeColumnWidth();
    const QList<TDBGridColumn>& Columns() const { return m_model->Columns(); }

    // The last column takes whatever width the others leave (its own width is then ignored).
    void SetStretchLastColumn(bool stretch);
    // The last column takes whatever width the others leave, but never less than its own width: the grid
    // then scrolls.
    void SetFillWithLastColumn(bool fill);

    // The grid asks for room for every column at its own width, so that its form opens that wide; the
    // form may still be made narrower, and the grid then scrolls.
    void SetAskForAllColumns(bool ask);
    QSize sizeHint() const override;

    // The colour of the selected row, whether or not the grid has the focus.
    void SetSelectionColor(const QColor& color);
    QColor SelectionColor() const;

    // Shown on a right click, after the clicked row became current.
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QMenu* PopupMenu() const { return m_popupMenu; }

    // The current row; -1 when there is none.
    int Row() const;

    // Sorts by a column as a click on its header does: a second click on the same column reverses the
    // order. The current record stays current.
    void SortByColumn(int column);

    // Events, in the class library's style. OnRowChanging comes before the dataset moves because the user
    // moved in the grid; OnCanSort may refuse a sort; OnClickSort follows it.
    std::function<void(TDBGrid*)> OnClick;
    std::function<void(TDBGrid*)> OnDblClick;
    std::function<void(TDBGrid*, int oldRow, int newRow)> OnRowChanging;
    std::function<void(TDBGrid*, int column, bool& allow)> OnCanSort;
    std::function<void(TDBGrid*, int column)> OnClickSort;
    // The Delete key in the grid: the command that deletes the current row (after its own question).
    std::function<void(TDBGrid*)> OnDeleteKey;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyColumnWidths();
    // The width a column is given: its own, or its heading's when that is wider.
    int DesignedWidth(int column) const;
    void FitLastColumn();
    // Rows read again: the current record goes back to the place in the view it had before.
    void NoteCurrentRowPlace();
    void SelectRow(int row);
    void MoveDataSetTo(int row, int previousRow);
    void ReadDeferredRowsWhenIdle();

    TDBGridModel* m_model;
    QPointer<QMenu> m_popupMenu;
    bool m_syncing = false;
    bool m_readingDeferred = false; // the rest of a list's rows are to be read once the program is idle
    bool m_releaseEndsDoubleClick = false;
    int m_rowsAboveCurrent = -1; // rows shown above the current one before the rows were read again
    bool m_stretchLast = false;
    bool m_fillLast = false;
    bool m_askForAllColumns = false;
    bool m_fitting = false;
};
