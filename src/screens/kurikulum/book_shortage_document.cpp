/*
 * Turns the classes of a shortage report into PDF bytes, one landscape section per class in list
 * order. renderPdf drives it: for each class it opens a section and adds the table, while a header
 * callback draws the class heading from the section's index. The table takes its texts from
 * tableHeader and tableRows, which must list the subjects in the same order, since cells meet
 * their column by position alone. Nothing is kept between calls; the time of printing comes from
 * the caller.
 */
#include "screens/kurikulum/book_shortage_document.h"

#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "pdf/blocks.h"
#include "pdf/document.h"
#include "services/pdf_palette.h"
#include "toolkit/material_colors.h"

#include <QString>

namespace book_shortage {

namespace {

const QString kFamily = QStringLiteral("Nunito Sans");
const QColor kBlue(0x15, 0x65, 0xC0);
const QColor kLightBlue = material::kBlue50;
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kRed(0xC6, 0x28, 0x28);

pdf::TextStyle style(qreal size, bool bold = false, const QColor& color = pdf_palette::kTextDark)
{
    pdf::TextStyle s;
    s.family = kFamily;
    s.size = size;
    s.weight = bold ? 700 : 400;
    s.color = color;
    return s;
}

// Built anew for each page from the class and the time given, which is converted to WIB before it
// is formatted, so callers pass a real instant and not a shifted one.
pdf::Block heading(const BookShortageClass& klass, const QDateTime& printedAt)
{
    const pdf::Block titleRow =
        pdf::Row{.items = {{pdf::Width::fixed(4), pdf::Box{.fill = kBlue, .width = 4, .height = 18}},
                           {pdf::Width::flex(),
                            pdf::text(QStringLiteral("LAPORAN KEKURANGAN BUKU PAKET"), style(14, true, kBlue))}},
                 .gap = 8,
                 .align = pdf::CrossAlign::Center};
    const pdf::Block printed =
        pdf::text(QStringLiteral("Dicetak: ") + formatDateTime(toWib(printedAt), QStringLiteral("yyyy-MM-dd HH:mm")),
                  style(8, false, kGrey));
    const pdf::Block info = pdf::Box{
        .child =
            pdf::Text{.spans =
                          {{QStringLiteral("Kelas: ") + klass.className + QStringLiteral("      "), style(9, true)},
                           {QStringLiteral("Wali: ") + klass.waliKelasText() + QStringLiteral("      "), style(9)},
                           {QStringLiteral("Siswa: ") + QString::number(klass.totalStudents) + QStringLiteral("      "),
                            style(9, true)},
                           {QStringLiteral("Kurang: ") + QString::number(klass.shortageCount), style(9, true, kRed)}}},
        .fill = kLightBlue,
        .radius = 4,
        .padding = pdf::Edges{10, 6, 10, 6}};
    return pdf::Column{.children = {titleRow, pdf::Spacer{.height = 4}, printed, pdf::Spacer{.height = 4}, info,
                                    pdf::Spacer{.height = 6},
                                    pdf::Divider{.thickness = 1, .color = kBlue, .spaceBelow = 6}}};
}

pdf::Block table(const BookShortageClass& klass)
{
    const QStringList header = tableHeader(klass);
    const QList<QStringList> rows = tableRows(klass);
    // The four columns that are not subjects are the number, name, NISN and count; a header of 14
    // texts thus means 10 subjects. Adding a fixed column to tableHeader means changing this
    // number, the widths and the alignments together.
    const int subjects = int(header.size()) - 4;
    pdf::Table t;
    t.columns << pdf::Width::fixed(26) << pdf::Width::flex(3) << pdf::Width::fixed(80);
    // Each subject takes one share of the width the fixed columns leave and the name three: with
    // 10 subjects the name gets 3 of 13 shares.
    for (int i = 0; i < subjects; ++i)
        t.columns << pdf::Width::flex(1);
    t.columns << pdf::Width::fixed(30);
    pdf::TableRow head(header);
    t.header << head;
    t.headerStyle = style(8, true, pdf_palette::kOnFill);
    t.headerFill = kBlue;
    t.headerPadding = pdf::Edges{3, 6, 3, 6};
    t.bodyStyle = style(8);
    t.bodyFills = {pdf_palette::kPaper, kLightBlue};
    t.cellPadding = pdf::Edges{3, 4, 3, 4};
    t.grid = {1, pdf_palette::kInk};
    t.valign = pdf::VAlign::Middle;
    t.columnAlign << pdf::Align::Center << pdf::Align::Start << pdf::Align::Start;
    // One step more than there are subjects, so that the closing count column is centred too.
    for (int i = 0; i <= subjects; ++i)
        t.columnAlign << pdf::Align::Center;
    for (int i = 0; i < rows.size(); ++i) {
        pdf::TableRow row(rows.at(i));
        // Relies on tableRows putting the totals last; a class without students has only that row,
        // and it is still bold.
        if (i == rows.size() - 1)
            row.style = style(8, true);
        t.rows << row;
    }
    return t;
}

} // namespace

QStringList tableHeader(const BookShortageClass& klass)
{
    QStringList header{QStringLiteral("No"), QStringLiteral("Nama Siswa"), QStringLiteral("NISN")};
    for (const BookShortageSubject& subject : klass.subjects)
        header << subject.abbreviation;
    header << QStringLiteral("Jml");
    return header;
}

QList<QStringList> tableRows(const BookShortageClass& klass)
{
    QList<int> missingPer(klass.subjects.size(), 0);
    int missingTotal = 0;
    QList<QStringList> rows;
    int number = 0;
    for (const BookShortageStudent& student : klass.students) {
        QStringList row{QString::number(++number), student.name, student.nisnText()};
        for (int i = 0; i < klass.subjects.size(); ++i) {
            // Looked up by the subject itself, not by the abbreviation shown in the header.
            const bool lacks = student.lacks(klass.subjects.at(i).subject);
            row << (lacks ? QStringLiteral("X") : QStringLiteral("V"));
            missingPer[i] += lacks ? 1 : 0;
        }
        // The count comes from the student's record and not from the marks above, so the grand
        // total equals the sum of the subject totals only while both agree.
        missingTotal += student.missingCount;
        row << QString::number(student.missingCount);
        rows << row;
    }
    QStringList total{QString(), QStringLiteral("TOTAL"), QString()};
    for (int n : missingPer)
        total << QString::number(n);
    total << QString::number(missingTotal);
    rows << total;
    return rows;
}

QByteArray renderPdf(const QList<BookShortageClass>& classes, const QDateTime& printedAt)
{
    pdf::Document document;
    document.setTitle(QStringLiteral("Laporan Kekurangan Buku"));
    // Each class is a section; its heading is the header of every page of that section.
    document.setHeader([classes, printedAt](const pdf::PageInfo& page) -> pdf::Block {
        // The index fits the list because each class adds exactly one section below; any other
        // index gets an empty heading instead of reading past the end.
        if (page.section < 0 || page.section >= classes.size())
            return {};
        return heading(classes.at(page.section), printedAt);
    });
    for (const BookShortageClass& klass : classes) {
        document.addSection({.orientation = pdf::Orientation::Landscape, .margins = pdf::Edges::all(16)});
        document.add(table(klass));
    }
    return document.toPdf();
}

} // namespace book_shortage
