#pragma once
// A table whose columns the user widens or narrows by dragging the lines between them, the widths
// kept on the device under a settings key. The table is a column of strips (the header, the body
// rows, any summary rows) 34 high, or as high as a cell's text needs at its column's width, each
// made of the same cells and 6-wide dividers, so a drag on any strip moves the column in all of
// them. A drag changes only the column left of the divider, clamped to 8 … 400; the widths are
// written as whole numbers joined by "," when the drag ends. A stored value is used only when it
// holds exactly one width above 0 per column. Once the header is added, a column is drawn at least
// as wide as its header's text, whatever its width, until the user drags it: from then on it is
// drawn at the width the drag gives (its header ending in "…" where it is narrower), so every
// pixel of a drag shows. Body rows of hundreds are better painted than made of strips: a painted
// body under the strips follows the table's columns and draws its rows as the strips look.
#include "toolkit/widgets/text_style.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class PaintedList;
struct PaintedRow;
class QVBoxLayout;
class ZoomableScrollView;

class ResizableTable : public QWidget {
    Q_OBJECT
public:
    enum class Alignments { center, left, right };
    struct Column {
        QString header;
        double width;
        Alignments alignment;
    };

    ResizableTable(QString settingsKey, QList<Column> columns, QWidget* parent = nullptr);
    // A table of fixed columns: each drawn at its given width (or its header's text where that is
    // wider), a thin line between columns and nothing to drag; no widths are stored.
    static ResizableTable* fixedColumns(QList<Column> columns, QWidget* parent = nullptr);
    bool hasFixedColumns() const { return m_fixed; }

    const QList<double>& widths() const { return m_widths; }
    // The width column `column` is drawn at: its width, or its header's text where that is wider
    // and the column has not been dragged; the fill column (fillView) widens by the room its view
    // leaves beside the table.
    int drawnWidth(int column) const;
    // Makes `column` take the width `view` (the view that shows the table) leaves free beside the
    // other columns, at the view's scale, as the view is resized or zoomed: the table is as wide as
    // its window, and wider (scrolling sideways) only where its columns need more. The widths
    // dragged and stored stay the columns' own.
    void fillView(ZoomableScrollView* view, int column);
    // Columns whose one-line texts (figures, dates) read whole, in strips and painted rows: until
    // the user drags one, it is drawn at least as wide as the widest of them, as it is at least as
    // wide as its header.
    void setWholeTexts(const QList<int>& columns) { m_wholeTexts = columns; }
    std::optional<int> activeDivider() const { return m_active; }
    int columnCount() const { return int(m_columns.size()); }
    const Column& column(int index) const { return m_columns.at(index); }

    // Adds a strip of `cells` (one per column, taken over) on `background`.
    QWidget* addStrip(const QList<QWidget*>& cells, const QColor& background);
    // The header strip of the column headers in `style` texts; `dimmed` columns in grey.
    QWidget* addHeader(const QList<int>& dimmed = {});
    // The style of the header texts (the medium label style unless set), set before the header is added.
    void setHeaderStyle(toolkit::TextStyle style) { m_headerStyle = style; }
    // Removes every strip (a painted body stays, with its rows).
    void clearStrips();
    // Body rows painted by one view under the strips ("tableRows", made on first use): their
    // cells, dividers and lines as a strip's, each column as wide as the table draws it.
    void setPaintedRows(QList<PaintedRow> rows);
    PaintedList* paintedBody();
    // The background of body row `index`: the surface for even rows, light grey for odd ones.
    static QColor bodyBackground(int index);

    // The stored form and its reading: none unless exactly `count` widths above 0.
    static QString formatWidths(const QList<double>& widths);
    static std::optional<QList<double>> parseWidths(const QString& text, int count);
    void loadWidths();
    void saveWidths() const;

    // A drag of divider `index` by `dx` (start, move, end), as the divider's mouse gives it.
    void beginDrag(int index);
    void dragBy(int index, double dx);
    void endDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int ownWidth(int column) const;
    int dividerWidth() const;
    void fitToView();
    static int stripHeight(const QWidget* strip);
    // Raises `column`'s least width to `needed`; whether it grew.
    bool widenTo(int column, int needed);
    void applyWidths();
    void applyWidths(const QList<QWidget*>& strip);

    QString m_key;
    QList<Column> m_columns;
    QList<double> m_widths;
    std::optional<int> m_active;
    QVBoxLayout* m_strips;
    PaintedList* m_body = nullptr;
    QList<QList<QWidget*>> m_cells;
    QList<QWidget*> m_dividers;
    QList<int> m_leastWidths;
    int m_stripRows = 0; // the strips' heights together
    ZoomableScrollView* m_view = nullptr;
    int m_fill = -1;
    int m_room = 0;
    // Columns the user has dragged: drawn at their width, even narrower than their header.
    QSet<int> m_dragged;
    bool m_fixed = false;
    toolkit::TextStyle m_headerStyle = toolkit::TextStyle::LabelMedium;
    QList<int> m_wholeTexts;
};
