#pragma once
// The school operational fund's documents: the spending plan of a budget and the totals recap, each
// as an A4 landscape PDF in Nunito and as a one-sheet workbook, and the safe write of a workbook
// into the documents folder. Builders take the records the screen holds and read nothing.
#include "models/bos_models.h"
#include "services/bos_service.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace bos {

// Plan line groups for the documents: the categories by code (character by character), lines
// without a known category as "Lainnya" last; each group's lines in the order given.
struct DocumentGroup {
    QString title;
    QList<BosRencanaModel> lines;
};
QList<DocumentGroup> groupsByCode(const QList<BosRencanaModel>& lines, const QList<BosKategoriModel>& categories);

// "Rencana Pembelanjaan BOS": the budget, then the lines grouped by category code with running
// numbers, subtotals and the total. Fails when the Nunito faces cannot be read.
QByteArray rencanaPdf(const BosAnggaranModel& anggaran, const QList<BosRencanaModel>& lines,
                      const QList<BosKategoriModel>& categories);
// "Rencana BOS": the budget's figures in rows 1 to 6, the header row 8 (bold on E8EAF6), the lines.
QByteArray rencanaWorkbook(const BosAnggaranModel& anggaran, const QList<BosRencanaModel>& lines);
// "rencana_bos_<tingkat>_<tahun>_<tahap>" (the stage's spaces as "_") with `extension` (".pdf", ".xlsx").
QString rencanaFileName(const BosAnggaranModel& anggaran, const QString& extension);

// "Rekap Total Pembelanjaan BOS": the three totals, the level table and, when there are items,
// one table per level.
QByteArray rekapPdf(const QList<BosRekapTotal>& totals, const QList<BosRekapTingkat>& items);
// "Rekap BOS": the level table, then the items of each level.
QByteArray rekapWorkbook(const QList<BosRekapTotal>& totals, const QList<BosRekapTingkat>& items);

// Writes `bytes` as `fileName` (made safe, so a name from data stays in the folder) into the
// documents folder through a temporary file moved into place; a target that cannot be replaced
// fails and the old file stays. The written path.
QString saveToDocuments(const QByteArray& bytes, const QString& fileName);

} // namespace bos
