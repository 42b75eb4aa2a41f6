#pragma once
// The printed textbook shortage report: one A4-landscape section per class of the shortage report
// (AdminService::getBookShortageReport), its heading ("LAPORAN KEKURANGAN BUKU PAKET", the time of
// printing, the class box) and the table's header row on every page of that class, in Nunito Sans
// from the bundled fonts.
#include "models/book_shortage_report.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

namespace book_shortage {

// A class entry's table as printed: the header, a row per student ("V"/"X" per subject) and the
// total row.
QStringList tableHeader(const BookShortageClass& klass);
QList<QStringList> tableRows(const BookShortageClass& klass);

QByteArray renderPdf(const QList<BookShortageClass>& classes, const QDateTime& printedAt);

} // namespace book_shortage
