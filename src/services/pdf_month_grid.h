#pragma once
// The month grids of the attendance reports (the students of a class, the staff): a table with a
// few columns before the days, one narrow column per day of the month holding a status letter in
// its colour, and the month's counts after them. The header row is printed once, at the top.
#include "pdf/blocks.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class PdfReportService;

namespace month_grid {

struct Column {
    QString heading;
    qreal flex;
    pdf::Align align;
};

// The letters of the statuses students and teachers share: "hadir" H, "hadir_mulai" HM,
// "hadir_tidak_lengkap" HT, "absen" A, "sakit" S, "izin" I; each grid adds its own.
QHash<QString, QString> presenceLetters();

// The letters of a row's days, "status_1" … "status_<days>": a stored status the table has its
// letter for; none, "" and any other status "-". Keys beyond the month are not read.
QStringList dayLetters(const QHash<QString, QString>& letters, const QVariantMap& row, qsizetype index, int days);

// "<month name> <yyyy>" in Indonesian, from Qt's own locale data whatever the machine has.
QString monthLabel(int month, int year);

// "Tidak ada data absensi." in a grey box, in place of a grid without rows.
pdf::Block emptyNotice(const PdfReportService& service);

class Grid {
public:
    // Cells inset 4 (the day columns 3), grid lines #E0E0E0 of 0.5, zebra rows from #F5F5F5, the
    // header row in `headerFill` with white bold headings.
    Grid(const PdfReportService& service, int days, const QColor& headerFill, const QList<Column>& before,
         const QList<Column>& after);

    // One body row: the cells before the days, the day letters, the cells after them.
    void addRow(const QList<pdf::Cell>& before, const QStringList& letters, const QList<pdf::Cell>& after);
    const pdf::Table& table() const { return m_table; }

private:
    const PdfReportService& m_service;
    pdf::Table m_table;
};

} // namespace month_grid
