// The headmaster's decree of the quality-assurance team (two decree pages and two appendices, in
// Bookman: the bundled TeX Gyre Bonum, else the Times clone) and the election signing list.
#include "services/pdf_report_service.h"

#include "helpers/format_helpers.h"
#include "pdf/document.h"
#include "toolkit/fonts.h"

#include <QFile>
#include <QImage>
#include <QRawFont>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QColor kBlack = QColor(Qt::black);
const QColor kHeaderFill = QColor::fromRgb(0xEEEEEE);

// The decree's page format: A4 portrait, margins 44 at the sides, 24 at the top and 40 at the bottom.
const pdf::PageSetup kDecreePage{.margins = {44, 24, 44, 40}};

// The Times clone the decree falls back to for a face that cannot be loaded.
const QString kTimesFamily = QStringLiteral("Liberation Serif");

// Stands in for a blank decree number, and for the day and month of an undated deliberation, where
// the year is added after it.
const QString kEightDots = QStringLiteral("........");
// The longer gap, for a blank period and for the day and month of an undated issue.
const QString kTwentyDots = QStringLiteral("....................");

// The decree's fixed texts.
struct Item {
    // Printed as it stands and not computed, so inserting or removing an entry means renumbering
    // the following ones by hand.
    const char* number;
    const char* text;
};

// The list is split over two pages by fixed ranges: the generator asks for entries 1 to 7 on page
// one and pageTwo for 8 to 10. A change in the number of entries needs both ranges changed, or
// entries are dropped or read past the end.
const Item kMengingat[] = {
    {"1.", "Undang-undang No.20 tahun 2003 tentang Sistem Pendidikan Nasional;"},
    {"2.", "Undang-undang No.14 tahun 2005 tentang Guru dan Dosen;"},
    {"3.", "PP No.19 tahun 2005 Jo PP 32/2013 tentang Standar Nasional Pendidikan;"},
    {"4.", "PP No.17 tahun 2010 Jo PP 66 tahun 2010 tentang Pengelolaan dan Penyelenggaraan Pendidikan;"},
    {"5.", "Permendiknas No.63 tahun 2010 tentang Akselerasi Sistem Penjaminan Mutu Pendidikan;"},
    {"6.", "Kepmendiknas No.044/I/2002 tentang Dewan Pendidikan dan Komite Sekolah;"},
    {"7.", "Permendiknas No.13 tahun 2007 tentang Standar Kepala Madrasah/Madrasah;"},
    {"8.", "Permendiknas No.19 tahun 2007 tentang Standar Pengelolaan Satuan Pendidikan;"},
    {"9.", "Permendiknas No.63 tahun 2009 tentang Sistem Penjaminan Mutu Pendidikan;"},
    {"10.", "Permendikbud No.15 tahun 2010, Jo Permendikbud No.23 tahun 2013 tentang Standar Pelayanan Minimal "
            "(SPM);"},
};

// The division of tasks of the second appendix: a heading, a paragraph (its text made by the
// generator) or a numbered item, each with its indent.
enum class LineKind { Heading, Paragraph, Item };
struct TaskLine {
    // Decides which other fields lampiranII reads: a heading uses text and indent, an item uses
    // number as well, and a paragraph uses none of them.
    LineKind kind;
    // Left margin of the whole line, in the units of the page margins. An item's text starts a
    // further 26 to the right, so indent 56 puts it at 82.
    qreal indent;
    // Empty for headings, whose numbering is part of their text.
    const char* number;
    const char* text;
};

// Printed from top to bottom in this order. The one Paragraph entry only marks a place: its
// sentence needs the madrasah's name and the period, so lampiranII composes it there.
const TaskLine kTugas[] = {
    {LineKind::Heading, 0, "", "I. PEMBAGIAN UMUM"},
    {LineKind::Paragraph, 0, "", ""},
    {LineKind::Item, 28, "1.",
     "Mempersiapkan dan mengidentifikasi kondisi sekolah saat ini yang berbasis pada Standar Nasional Pendidikan "
     "serta mengumpulkan bukti fisiknya."},
    {LineKind::Item, 28, "2.",
     "Mengevaluasi, menganalisis dan merumuskan harapan sekolah berbasis pada Standar Nasional Pendidikan."},
    {LineKind::Item, 28, "3.",
     "Menetapkan alternatif kebijakan sebagai kebutuhan Madrasah yang dituangkan ke dalam Rencana Kerja Madrasah "
     "(RKM), Rencana Kerja Tahunan Madrasah (RKTM) dan Rencana Kegiatan dan anggaran Madrasah (RKAM) secara "
     "Partisipatif, Transparansi dan Akuntabel."},
    {LineKind::Heading, 0, "", "II. TUGAS KHUSUS"},
    {LineKind::Heading, 28, "", "1. Pengarah (Komite Madrasah dan Pengawas Madrasah)"},
    {LineKind::Item, 56, "1.1", "Memberikan pengarahan terkait peningkatan kualitas dan kapasitas pendidikan;"},
    {LineKind::Item, 56, "1.2", "Memberikan kontribusi dalam merancang perencanaan Madrasah;"},
    {LineKind::Item, 56, "1.3", "Melakukan monitoring dan evaluasi terhadap pelaksanaan program/kinerja Madrasah;"},
    {LineKind::Item, 56, "1.4", "Membantu dan bekerja sama dengan Tim penjamin mutu lainnya."},
    {LineKind::Heading, 28, "", "2. Penanggung Jawab"},
    {LineKind::Item, 56, "2.1", "Menerbitkan SK Tim Penjamin Mutu Madrasah;"},
    {LineKind::Item, 56, "2.2",
     "Memberi petunjuk dan pengarahan pengisian terhadap instrumen penyusunan Rencana Kerja Madrasah kepada Tim "
     "Penjamin Mutu Madrasah."},
    {LineKind::Heading, 28, "", "3. Ketua"},
    {LineKind::Item, 56, "3.1", "Memimpin Tim Penjamin Mutu Madrasah;"},
    {LineKind::Item, 56, "3.2",
     "Memberi petunjuk dan pengarahan tentang penyusunan RKM, RKTM dan RKAM kepada Tim Penjamin Mutu Madrasah;"},
    {LineKind::Item, 56, "3.3",
     "Memberi petunjuk dan pengarahan tentang pelaksanaan RKM, RKTM dan RKAM kepada Tim Penjamin Mutu Madrasah;"},
    {LineKind::Item, 56, "3.4",
     "Bersama Pengarah/Penasehat memonitor pelaksanaan perumusan, tabel RKM dan pengumpulan bukti fisiknya kepada "
     "masing-masing penanggung jawab standar;"},
    {LineKind::Item, 56, "3.5",
     "Bersama Tim Pengembang Madrasah melakukan evaluasi terhadap pelaksanaan Rencana Kerja Tahunan Madrasah "
     "(RKTM);"},
    {LineKind::Item, 56, "3.6", "Membantu dan bekerja sama dengan Tim Penjamin Mutu lainnya."},
    {LineKind::Heading, 28, "", "4. Sekretaris"},
    {LineKind::Item, 56, "4.1",
     "Mencatat dan mengagendakan kegiatan-kegiatan yang sudah tertuang dalam RKM maupun RKTM;"},
    {LineKind::Item, 56, "4.2", "Mengarsipkan semua dokumen kegiatan dari hasil kerja semua penanggung jawab standar;"},
    {LineKind::Item, 56, "4.3", "Membantu dan bekerja sama dengan Tim Penjamin Mutu lainnya."},
    {LineKind::Heading, 28, "", "5. Bendahara"},
    {LineKind::Item, 56, "5.1",
     "Mencatat pemasukan dan pengeluaran anggaran, yang berkaitan dengan kegiatan Tim Penjamin Mutu Madrasah "
     "sesuai dengan yang tertuang dalam RKTM maupun RKAM;"},
    {LineKind::Item, 56, "5.2", "Membantu dan bekerja sama dengan Tim Penjamin Mutu lainnya."},
    {LineKind::Heading, 28, "", "6. Anggota/Seksi-seksi"},
    {LineKind::Item, 56, "6.1", "Menyusun tahapan-tahapan penyusunan RKM sesuai dengan tanggung jawab standarnya;"},
    {LineKind::Item, 56, "6.2", "Mengumpulkan bukti fisik yang dibutuhkan sesuai dengan standarnya;"},
    {LineKind::Item, 56, "6.3", "Ikut bertanggung jawab dalam penyusunan RKM, RKTM dan RKAM;"},
    {LineKind::Item, 56, "6.4", "Ikut bertanggung jawab dalam implementasi RKM, RKTM dan RKAM;"},
    {LineKind::Item, 56, "6.5", "Membantu dan bekerja sama dengan Tim Penjamin Mutu lainnya."},
};

QString u8(const char* text) { return QString::fromUtf8(text); }

// The builders of the decree's pages, over the two faces chosen for this document.
class DecreeBuilder {
public:
    // Keeps a reference to doc, so doc must outlive the builder. The placeholder texts are settled
    // here once, which makes the number and period read the same on the decree pages and in the
    // appendices. Whatever size and colour the given styles carry, body text becomes 11 and black.
    DecreeBuilder(const SkTpmDoc& doc, pdf::TextStyle regular, pdf::TextStyle bold)
        : m_doc(doc)
        , m_regular(regular.withSize(11).withColor(kBlack))
        , m_bold(bold.withSize(11).withColor(kBlack))
    {
        // Trimming first makes a number of nothing but spaces count as blank, so it prints as
        // dots.
        const QString nomor = doc.nomor.trimmed();
        numberText = nomor.isEmpty() ? kEightDots : nomor;
        const QString periode = doc.periode.trimmed();
        periodText = periode.isEmpty() ? kTwentyDots : periode;
        // With a date the text comes from skTanggal, including that date's own year. Without one
        // the year is taken from tahun: for 2024 the result is "........ 2024".
        musyawarahText = doc.tanggalMusyawarah ? PdfReportService::skTanggal(*doc.tanggalMusyawarah)
                                               : kEightDots + QStringLiteral(" ") + QString::number(doc.tahun);
        // Same rule as for the deliberation date, with twenty dots before the year to leave room
        // for writing the date in by hand.
        issueText = doc.tanggalDitetapkan ? PdfReportService::skTanggal(*doc.tanggalDitetapkan)
                                          : kTwentyDots + QStringLiteral(" ") + QString::number(doc.tahun);
    }

    const pdf::TextStyle& skBody() const { return m_regular; }
    const pdf::TextStyle& skBodyBold() const { return m_bold; }

    // The label column has a fixed width of 102 so that the colons and bodies of successive rows
    // line up whatever the label's length. The body column takes the width left after the colon
    // and the gap of 6, and start alignment holds the label at the body's first line.
    pdf::Block skLabelRow(const QString& label, const QList<pdf::Block>& blocks) const
    {
        return pdf::Row{.items = {{pdf::Width::fixed(102), pdf::text(label, m_bold)},
                                  {pdf::Width::content(), pdf::text(QStringLiteral(":"), m_regular)},
                                  {pdf::Width::fixed(6), pdf::Spacer{.width = 6}},
                                  {pdf::Width::flex(1), pdf::Column{.children = blocks}}},
                        .align = pdf::CrossAlign::Start};
    }

    // The number sits in its own column of 26, so wrapped lines of the body hang under the text
    // and not under the number. The indent is a margin on the whole row and moves both columns
    // together.
    pdf::Block skItem(const QString& number, const QString& body, qreal indent = 0) const
    {
        const pdf::Row row{.items = {{pdf::Width::fixed(26), pdf::text(number, m_regular)},
                                     {pdf::Width::flex(1), pdf::text(body, m_regular, pdf::Align::Justify)}},
                           .align = pdf::CrossAlign::Start};
        return pdf::Box{.child = row, .margin = {indent, 0, 0, 2}};
    }

    // Has the same bottom margin of 2 as skItem, so paragraphs and numbered items follow one
    // another at an even distance.
    pdf::Block skJustify(const QString& body) const
    {
        return pdf::Box{.child = pdf::text(body, m_regular, pdf::Align::Justify), .margin = {0, 0, 0, 2}};
    }

    // The size given here replaces the 11 set in the constructor; callers pass 11 where a centred
    // line should match the body text.
    pdf::Block skCenter(const QString& line, qreal size = 12) const
    {
        return pdf::text(line, m_bold.withSize(size), pdf::Align::Center);
    }

    // The signature: place and date of issue, the office, room to sign, the name and the NIP, centred
    // in a box 190 wide at the right edge.
    pdf::Block skTtd() const
    {
        // The spacer of 56 is the room for the handwritten signature. An empty name becomes a
        // dotted line, so the block keeps its shape when the head is not filled in.
        QList<pdf::Block> lines{
            pdf::text(QStringLiteral("Ditetapkan di ") + m_doc.tempat, m_regular, pdf::Align::Center),
            pdf::text(QStringLiteral("pada tanggal ") + issueText, m_regular, pdf::Align::Center),
            pdf::Spacer{.height = 8},
            pdf::text(QStringLiteral("KEPALA MADRASAH,"), m_regular, pdf::Align::Center),
            pdf::Spacer{.height = 56},
            pdf::text(m_doc.namaKepala.isEmpty() ? QStringLiteral("............................") : m_doc.namaKepala,
                      m_bold, pdf::Align::Center)};
        // A blank NIP drops the whole line, prefix included, and the name is then the last line.
        const QString nip = m_doc.nipKepala.trimmed();
        if (!nip.isEmpty())
            lines << pdf::text(QStringLiteral("NIP. ") + nip, m_regular, pdf::Align::Center);
        // The empty flexible column absorbs the spare width and so pushes the 190 wide column to
        // the right edge. The block is kept in one piece so that the name is not parted from the
        // date and office. A full decree contains the id "ttd" three times: on page two and in
        // both appendices.
        return pdf::KeepTogether{
            pdf::Row{.items = {{pdf::Width::flex(1), pdf::Spacer{}},
                               {pdf::Width::fixed(190),
                                pdf::Block(pdf::Column{.children = lines}).withId(QStringLiteral("ttd"))}}}};
    }

    // The lines come back as a flat list with their own small spacers. The generator wraps them in
    // one column, so the spreading of page one treats the heading as a single block and does not
    // stretch these gaps.
    QList<pdf::Block> heading(const std::optional<QByteArray>& logo) const
    {
        QList<pdf::Block> lines;
        if (logo) {
            pdf::Image image = pdf::Image::fromData(*logo);
            // Data that does not decode to an image is skipped together with its spacer, and the
            // heading then starts with the title as if no logo had been given.
            if (image.image && !image.image->isNull()) {
                image.width = 76;
                image.height = 76;
                lines << pdf::Column{.children = {pdf::Block(image).withId(QStringLiteral("logo"))},
                                     .align = pdf::CrossAlign::Center}
                      << pdf::Spacer{.height = 8};
            }
        }
        const QString upper = m_doc.namaMadrasahUpper();
        // With a blank number and the year 2024 the second line reads "NOMOR ........ TAHUN 2024".
        // The last two lines are set at 11, the ones above at the default 12.
        lines << skCenter(QStringLiteral("KEPUTUSAN KEPALA ") + upper) << pdf::Spacer{.height = 2}
              << skCenter(QStringLiteral("NOMOR ") + numberText + QStringLiteral(" TAHUN ")
                          + QString::number(m_doc.tahun))
              << pdf::Spacer{.height = 2} << skCenter(QStringLiteral("TENTANG")) << pdf::Spacer{.height = 2}
              << skCenter(QStringLiteral("PENETAPAN TIM PENJAMINAN MUTU (TPM)")) << pdf::Spacer{.height = 2}
              << skCenter(upper) << pdf::Spacer{.height = 10}
              << skCenter(QStringLiteral("DENGAN RAHMAT TUHAN YANG MAHA ESA"), 11) << pdf::Spacer{.height = 2}
              << skCenter(QStringLiteral("KEPALA ") + upper, 11);
        return lines;
    }

    // The letters are written out by hand, and item b refers to "huruf a" in its text, so
    // reordering the items means changing that reference too.
    QList<pdf::Block> menimbang() const
    {
        const QString name = m_doc.namaMadrasah;
        return {
            skItem(QStringLiteral("a."), QStringLiteral("bahwa untuk meningkatkan kualitas kinerja dan pengembangan "
                                                        "sekolah, perlu dibentuk Tim Penjamin Mutu ")
                                             + name + QStringLiteral(";")),
            skItem(QStringLiteral("b."),
                   QStringLiteral("bahwa untuk menjamin terlaksananya penjaminan mutu dan pengembangan kinerja di ")
                       + name
                       + QStringLiteral(", perlu ditata pelaksanaannya dalam suatu wadah sebagaimana dimaksud pada "
                                        "huruf a di atas;")),
            skItem(QStringLiteral("c."),
                   QStringLiteral("bahwa untuk menjamin tersusunnya dokumen Rencana Kerja Madrasah (RKM) yang "
                                  "Partisipatif, Transparan dan Akuntabel, maka diperlukan Tim Pengembang Madrasah;")),
            skItem(QStringLiteral("d."),
                   QStringLiteral("bahwa pembentukan Tim Penjamin Mutu ") + name
                       + QStringLiteral(" baru perlu mengacu pada Sistem Penjaminan Mutu Pendidikan (SPMP) dalam "
                                        "konteks Manajemen Berbasis Madrasah (MBM), dengan mengimplementasikan "
                                        "Evaluasi Diri Madrasah (EDM) dan Monitoring Sekolah di tingkat sekolah dan "
                                        "tingkat kelas/kabupaten;")),
        };
    }

    // Both bounds are 1-based and inclusive, matching the printed numbers: mengingat(8, 10) reads
    // array indexes 7, 8 and 9. Nothing checks the range, so the bounds must stay within 1 to 10;
    // from greater than to gives an empty list.
    QList<pdf::Block> mengingat(int from, int to) const
    {
        QList<pdf::Block> items;
        for (int i = from; i <= to; ++i)
            items << skItem(u8(kMengingat[i - 1].number), u8(kMengingat[i - 1].text));
        return items;
    }

    // Opens by repeating the "Mengingat" label for the entries that page one leaves over. Unlike
    // page one, the distances here are fixed spacers, so longer names or texts push the signature
    // further down.
    QList<pdf::Block> pageTwo() const
    {
        const QString singkat = m_doc.namaSingkatUpper();
        // Split into three spans because only "(TPM)" is underlined. The blanks around it belong
        // to the neighbouring spans, which keeps the underline from running under them.
        const pdf::Text menetapkan{
            .spans = {{QStringLiteral("KEPUTUSAN KEPALA ") + singkat + QStringLiteral(" NOMOR ") + numberText
                           + QStringLiteral(" TAHUN ") + QString::number(m_doc.tahun)
                           + QStringLiteral(" TENTANG PENETAPAN TIM PENJAMINAN MUTU "),
                       m_regular},
                      {QStringLiteral("(TPM)"), m_regular.withUnderline()},
                      {QStringLiteral(" ") + singkat, m_regular}},
            .align = pdf::Align::Justify};
        // One ruling of the decree: the label on the left and a single justified paragraph as the
        // row's body.
        const auto decision = [&](const QString& label, const QString& text) {
            return skLabelRow(label, {skJustify(text)});
        };
        return {
            skLabelRow(QStringLiteral("Mengingat"), mengingat(8, 10)),
            pdf::Spacer{.height = 6},
            skLabelRow(QStringLiteral("Memperhatikan"),
                       {skItem(QStringLiteral("1."),
                               QStringLiteral("Tingginya tuntutan masyarakat terhadap pelayanan pendidikan yang terus "
                                              "berkembang untuk mempersiapkan peserta didik yang berkualitas tinggi;")),
                        skItem(QStringLiteral("2."), QStringLiteral("Hasil musyawarah warga ") + m_doc.namaMadrasah
                                                         + QStringLiteral(" tanggal ") + musyawarahText
                                                         + QStringLiteral(";"))}),
            pdf::Spacer{.height = 8},
            skCenter(QStringLiteral("MEMUTUSKAN"), 11),
            pdf::Spacer{.height = 6},
            skLabelRow(QStringLiteral("Menetapkan"), {menetapkan}),
            pdf::Spacer{.height = 4},
            decision(QStringLiteral("KESATU"), QStringLiteral("Susunan Tim Penjamin Mutu Madrasah periode ")
                                                   + periodText
                                                   + QStringLiteral(", sebagaimana tercantum dalam Lampiran I "
                                                                    "Keputusan ini.")),
            pdf::Spacer{.height = 2},
            decision(QStringLiteral("KEDUA"), QStringLiteral("Pembagian tugas Tim Penjamin Mutu Madrasah sebagaimana "
                                                             "tersebut dalam Lampiran II.")),
            pdf::Spacer{.height = 2},
            decision(QStringLiteral("KETIGA"), QStringLiteral("Jika dikemudian hari ada kesalahan dalam teknis "
                                                              "pelaksanaannya akan dilakukan pembetulan sebagaimana "
                                                              "mestinya.")),
            pdf::Spacer{.height = 2},
            decision(QStringLiteral("KEEMPAT"), QStringLiteral("Keputusan ini mulai berlaku pada tanggal ditetapkan.")),
            pdf::Spacer{.height = 2},
            skTtd(),
        };
    }

    // Shared by both appendices so that their headings stay identical apart from label and title.
    // The first five lines are left-aligned body text, the title lines are centred and bold.
    QList<pdf::Block> lampiranHeader(const QString& label, const QString& title, const QString& second) const
    {
        const QString upper = m_doc.namaMadrasahUpper();
        QList<pdf::Block> lines{
            pdf::text(label, m_regular),
            pdf::text(QStringLiteral("KEPUTUSAN KEPALA ") + upper, m_regular),
            pdf::text(QStringLiteral("NOMOR ") + numberText, m_regular),
            pdf::text(QStringLiteral("TENTANG"), m_regular),
            pdf::text(QStringLiteral("PENETAPAN TIM PENJAMINAN MUTU (TPM) ") + upper, m_regular),
            pdf::Spacer{.height = 8},
            skCenter(title),
        };
        // An empty second title adds no line at all, not a blank one.
        if (!second.isEmpty())
            lines << skCenter(second);
        // Upper-casing affects a period that contains words; the dots of a blank period pass
        // through unchanged.
        lines << pdf::Spacer{.height = 4} << skCenter(QStringLiteral("PERIODE ") + periodText.toUpper())
              << pdf::Spacer{.height = 10};
        return lines;
    }

    // Sets style, alignment and padding on the cell itself, so header and data cells of the member
    // table get the same padding and differ in weight through the bold flag.
    pdf::Cell lampiranCell(const QString& text, pdf::Align align = pdf::Align::Left, bool bold = false) const
    {
        pdf::Cell cell(text);
        cell.style = bold ? m_bold : m_regular;
        cell.align = align;
        cell.padding = pdf::Edges::symmetric(5, 4);
        return cell;
    }

    // The order of the four cells must match the column widths and the header set up in lampiranI.
    // The rows of a section carry an empty number, which leaves their first cell blank.
    pdf::TableRow lampiranDataRow(const PdfReportService::SkTpmMemberRow& row) const
    {
        return pdf::TableRow{lampiranCell(row.number, pdf::Align::Center), lampiranCell(row.jabatan),
                             lampiranCell(row.namaNip), lampiranCell(row.jabatanSekolah)};
    }

    QList<pdf::Block> lampiranI() const
    {
        QList<pdf::Block> blocks =
            lampiranHeader(QStringLiteral("LAMPIRAN I"), QStringLiteral("SUSUNAN TIM PENJAMINAN MUTU (TPM)"),
                           m_doc.namaMadrasahUpper());
        pdf::Table table;
        // The number column is fixed and the rest is shared 4 : 3 : 3, so of every 100 units left
        // over the role gets 40 and the other two columns 30 each.
        table.columns = {pdf::Width::fixed(30), pdf::Width::flex(4), pdf::Width::flex(3), pdf::Width::flex(3)};
        pdf::TableRow header{lampiranCell(QStringLiteral("No"), pdf::Align::Center, true),
                             lampiranCell(QStringLiteral("Jabatan"), pdf::Align::Center, true),
                             lampiranCell(QStringLiteral("Nama / NIP"), pdf::Align::Center, true),
                             lampiranCell(QStringLiteral("Jabatan di Sekolah"), pdf::Align::Center, true)};
        header.fill = kHeaderFill;
        table.header = {header};
        table.headerStyle = m_bold;
        table.bodyStyle = m_regular;
        table.grid = {0.8, kBlack};
        // The header row is printed once, at the top of the table, and not again if a long member
        // list runs on to another page.
        table.repeatHeader = false;
        // skTpmMemberRows returns at least one row even without members, so the table is never a
        // bare header.
        for (const auto& row : PdfReportService::skTpmMemberRows(m_doc.members))
            table.rows << lampiranDataRow(row);
        blocks << pdf::Block(table).withId(QStringLiteral("members")) << pdf::Spacer{.height = 20} << skTtd();
        return blocks;
    }

    QList<pdf::Block> lampiranII() const
    {
        QList<pdf::Block> blocks =
            lampiranHeader(QStringLiteral("LAMPIRAN II"), QStringLiteral("PEMBAGIAN TUGAS TIM PENJAMINAN MUTU (TPM)"),
                           m_doc.namaMadrasahUpper());
        blocks << pdf::Spacer{.height = 6};
        // Turns the fixed table into blocks, one per entry. A new LineKind needs its own case
        // here, since without one its lines would be left out of the appendix.
        for (const TaskLine& line : kTugas) {
            switch (line.kind) {
            case LineKind::Heading:
                // The margin of 6 above and 2 below ties a heading to the items that follow it and
                // sets it off from the previous group.
                blocks << pdf::Box{.child = pdf::text(u8(line.text), m_bold), .margin = {line.indent, 6, 0, 2}};
                break;
            case LineKind::Paragraph:
                blocks << skJustify(QStringLiteral("Seluruh Tim Penjamin Mutu ") + m_doc.namaMadrasah
                                    + QStringLiteral(" periode ") + periodText
                                    + QStringLiteral(" secara umum sebagai berikut :"));
                break;
            case LineKind::Item:
                blocks << skItem(u8(line.number), u8(line.text), line.indent);
                break;
            }
        }
        blocks << pdf::Spacer{.height = 20} << skTtd();
        return blocks;
    }

    // The settled texts, filled in by the constructor with either the document's value or its
    // dots. The page methods read these and not the raw fields of the document, which may be
    // blank.
    QString numberText, periodText, musyawarahText, issueText;

private:
    // Not a copy: names and year are read from the caller's document while the pages are being
    // built.
    const SkTpmDoc& m_doc;
    pdf::TextStyle m_regular;
    pdf::TextStyle m_bold;
};

// Page 1's blocks spread over the page's height: the first at the top, the last at the bottom,
// equal space between them. Measured once on a page of the same format.
QList<pdf::Block> spreadOverPage(const QList<pdf::Block>& blocks, const pdf::PageSetup& setup)
{
    // A throwaway document with the same page setup. The width decides where text wraps and so how
    // high a block becomes, so measuring on another format would give wrong gaps.
    pdf::Document probe;
    probe.addSection(setup);
    // Wrapping the block in a column gives it a numbered id for the lookup below without touching
    // an id it may already have.
    for (qsizetype i = 0; i < blocks.size(); ++i)
        probe.add(pdf::Block(pdf::Column{.children = {blocks[i]}}).withId(QStringLiteral("spread-%1").arg(i)));
    const pdf::Layout layout = probe.layout();
    qreal used = 0;
    // A lookup can return several placements, so their heights are added up; a block that broke
    // across pages is counted with all its parts.
    for (qsizetype i = 0; i < blocks.size(); ++i)
        for (const pdf::Placement& p : layout.find(QStringLiteral("spread-%1").arg(i)))
            used += p.rect.height();
    // The usable height. For the decree page the vertical margins take 24 + 40 = 64 off the page
    // height.
    const qreal height = setup.pageSize().height() - setup.margins.vertical();
    // The free height is divided among the spaces between blocks, one fewer than the blocks. With
    // 778 usable, 700 used and four blocks, each space is 78 / 3 = 26. Content higher than the
    // page gives 0 and not a negative spacer, and the size test avoids dividing by zero for a
    // single block.
    const qreal gap = blocks.size() > 1 ? std::max<qreal>(0, (height - used) / qreal(blocks.size() - 1)) : 0;
    QList<pdf::Block> spread;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // No spacer goes before the first block or after the last, which is what pins them to the
        // top and bottom edges.
        if (i > 0)
            spread << pdf::Spacer{.height = gap};
        spread << blocks[i];
    }
    return spread;
}

} // namespace

// The day has no leading zero, the month is written out and the year has four digits. The decree's
// dates go through here, so the pattern is set in one place.
QString PdfReportService::skTanggal(const QDate& date) { return formatDate(date, QStringLiteral("d MMMM yyyy")); }

// Ordinary roles are numbered in list order, while roles of the form "Seksi A. ..." become
// lettered lines under one shared heading row. For the roles "Ketua", "Seksi A. Kurikulum", "Seksi
// B. Sarana" the rows are "1." Ketua, "2." Seksi :, then "a. Kurikulum" and "b. Sarana" without a
// number.
QList<PdfReportService::SkTpmMemberRow> PdfReportService::skTpmMemberRows(const QList<SkTpmMember>& members)
{
    const auto orDash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    // Without members one row of dashes is returned, so callers can rely on a list that is never
    // empty.
    if (members.isEmpty())
        return {{QStringLiteral("1."), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}};
    // Compiled once and reused. It needs the word with a capital S, white space, exactly one
    // letter and a dot; "Seksi AB. x" does not match and is numbered as an ordinary role. The
    // option lets the dot cross line breaks, so a title written over several lines is still
    // captured whole.
    static const QRegularExpression kSeksi(QStringLiteral("^Seksi\\s+([a-zA-Z])\\.\\s*(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QList<SkTpmMemberRow> rows;
    // Counts numbered rows, not members: lettered section rows leave it alone, so an ordinary role
    // after the sections continues with the next number.
    int number = 0;
    // Never reset, so the heading row appears at most once, even when ordinary roles stand between
    // two sections.
    bool sectionSeen = false;
    for (const SkTpmMember& m : members) {
        // Matching on the trimmed role keeps stray blanks in front from hiding a section.
        const QRegularExpressionMatch match = kSeksi.match(m.jabatan.trimmed());
        if (!match.hasMatch()) {
            ++number;
            rows.push_back(
                {QString::number(number) + QLatin1Char('.'), m.jabatan, orDash(m.namaNip), orDash(m.jabatanSekolah)});
            continue;
        }
        // The first section brings in the heading row, which takes a number of its own; the member
        // itself follows below as a lettered row.
        if (!sectionSeen) {
            ++number;
            rows.push_back({QString::number(number) + QLatin1Char('.'), QStringLiteral("Seksi :"), QStringLiteral("-"),
                            QStringLiteral("-")});
            sectionSeen = true;
        }
        // The letter is the one typed in the role, lower-cased, and is not counted: sections
        // entered as A and C print as "a." and "c.".
        rows.push_back({QString(), match.captured(1).toLower() + QStringLiteral(". ") + match.captured(2).trimmed(),
                        orDash(m.namaNip), orDash(m.jabatanSekolah)});
    }
    return rows;
}

// Gives a style only if the file can be read, parses as a font and its family is among the
// registered ones. Otherwise the result is empty and the caller chooses the fallback.
std::optional<pdf::TextStyle> PdfReportService::loadBundledFont(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The pixel size of 12 serves only to open the font and is not passed on; the returned style
    // carries family, weight and slant, and DecreeBuilder sets the size.
    const QRawFont raw(file.readAll(), 12);
    // The style refers to the font by family name alone, so a file that parses but whose family
    // was not registered would be of no use to the text drawing.
    if (!raw.isValid() || !toolkit::registerBundledFonts().contains(raw.familyName()))
        return std::nullopt;
    pdf::TextStyle style;
    style.family = raw.familyName();
    // Weight and slant come from the file itself, so the bold file yields a bold style without the
    // caller saying so. Oblique counts as italic.
    style.weight = raw.weight();
    style.italic = raw.style() != QFont::StyleNormal;
    return style;
}

// ---- The decree ----------------------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateSkTpmPdf(SkTpmDoc doc, std::optional<QByteArray> logo)
{
    // The fonts are awaited before any style is built or page measured. doc and logo are taken by
    // value and so live in the coroutine's frame, which keeps the builder's reference to doc valid
    // up to the end.
    co_await initFonts();
    // The loaded style is kept in the member for later decrees. A failed load leaves it empty, so
    // the next call tries the file again.
    if (!m_decreeRegular)
        m_decreeRegular = loadBundledFont(decreeRegularFontPath);
    if (!m_decreeBold)
        m_decreeBold = loadBundledFont(decreeBoldFontPath);
    pdf::TextStyle times;
    times.family = kTimesFamily;
    // Each face falls back on its own: if only the bold file fails, headings are set in the Times
    // clone while the body keeps the bundled face.
    const DecreeBuilder sk(doc, m_decreeRegular.value_or(times), m_decreeBold.value_or(times.bold()));

    pdf::Document document;
    document.setTitle(QStringLiteral("SK TPM"));
    document.addSection(kDecreePage);
    // Four blocks, so the spreading makes three equal spaces. The leading spacer is the block
    // pinned to the top edge and keeps the heading at least 24 below it.
    QList<pdf::Block> pageOne{pdf::Spacer{.height = 24}, pdf::Column{.children = sk.heading(logo)},
                              sk.skLabelRow(QStringLiteral("Menimbang"), sk.menimbang()),
                              sk.skLabelRow(QStringLiteral("Mengingat"), sk.mengingat(1, 7))};
    document.add(spreadOverPage(pageOne, kDecreePage));
    // Page two and the appendices each open their own section with the same format and are added
    // unspread, with the distances their builders set.
    document.addSection(kDecreePage);
    document.add(sk.pageTwo());
    document.addSection(kDecreePage);
    document.add(sk.lampiranI());
    document.addSection(kDecreePage);
    document.add(sk.lampiranII());
    co_return document.toPdf();
}

// ---- The election signing list ----------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generatePemiluPdf(int blankRows, QStringList names, QString subtitle,
                                                            QString title, std::optional<QString> kelas,
                                                            std::optional<QString> waliKelas)
{
    co_await initFonts();

    // Named rows come first, trimmed and without blank entries, then the empty ones, and the
    // numbering runs through both. Two usable names and a blankRows of 3 give rows 1 to 5, the
    // last three without a name. A blankRows of zero or less adds nothing.
    QStringList rows;
    for (const QString& name : names)
        if (!name.trimmed().isEmpty())
            rows << name.trimmed();
    for (int i = 0; i < blankRows; ++i)
        rows << QString();
    // With neither names nor blank rows asked for, one empty row is still printed, so the table
    // has a body.
    if (rows.isEmpty())
        rows << QString();

    const pdf::TextStyle regular = tsRegular(10);
    const pdf::TextStyle bold = tsBold(10);
    pdf::Document document;
    document.setTitle(title.toUpper());
    document.addSection(pdf::PageSetup{.margins = {36, 24, 36, 32}});
    document.add(pdf::text(title.toUpper(), tsBold(13, kBlack).withUnderline(), pdf::Align::Center));
    // The spacer belongs to the subtitle and is left out with it, so a missing subtitle leaves no
    // extra gap under the title.
    if (!subtitle.trimmed().isEmpty()) {
        document.add(pdf::Spacer{.height = 4});
        document.add(pdf::text(subtitle.trimmed(), tsBold(11), pdf::Align::Center));
    }
    document.add(pdf::Spacer{.height = 12});
    // Both columns are as wide as their content, so the value follows the label directly. The
    // blank between them is part of the label text, which keeps it free of the value's underline.
    const auto labelLine = [&](const QString& label, const QString& value) {
        return pdf::Row{.items = {{pdf::Width::content(), pdf::text(label, bold)},
                                  {pdf::Width::content(), pdf::text(value, tsBold(10, kBlack).withUnderline())}}};
    };
    // A class that is absent or consists of blanks prints no line, not a label without a value.
    const bool hasKelas = kelas && !kelas->trimmed().isEmpty();
    if (hasKelas)
        document.add(labelLine(QStringLiteral("KELAS : "), kelas->trimmed()));
    if (waliKelas && !waliKelas->trimmed().isEmpty()) {
        document.add(pdf::Spacer{.height = 2});
        document.add(labelLine(QStringLiteral("WALI KELAS : "), waliKelas->trimmed()));
    }
    document.add(pdf::Spacer{.height = 10});

    // Used for the header cells. They carry their own padding because the table's default padding
    // is set to zero further down.
    const auto cell = [&](const QString& text, pdf::Align align = pdf::Align::Left, bool isBold = false) {
        pdf::Cell c(text);
        c.style = isBold ? bold : regular;
        c.align = align;
        c.padding = pdf::Edges::symmetric(6, 5);
        return c;
    };
    const auto dataRow = [&](int number, const QString& name) {
        // The fixed height of 24 makes rows without a name as high as those with one, leaving
        // equal room to sign. The cell's own padding is cleared so that this height is not
        // increased; any inset is given to the box inside.
        const auto boxed = [&](const pdf::Block& child, pdf::Edges padding) {
            pdf::Cell c(
                pdf::Block(pdf::Box{.child = child, .padding = padding, .height = 24, .valign = pdf::VAlign::Middle}));
            c.padding = pdf::Edges{};
            return c;
        };
        // The third cell holds an empty block: it is the space for the signature.
        return pdf::TableRow{boxed(pdf::text(QString::number(number), regular, pdf::Align::Center), {}),
                             boxed(pdf::text(name, regular), pdf::Edges::symmetric(6, 0)), boxed(pdf::Block(), {})};
    };
    pdf::Table table;
    // The number column is fixed and name and signature share the rest 5 : 2. The order must match
    // the header and the cells made by dataRow.
    table.columns = {pdf::Width::fixed(36), pdf::Width::flex(5), pdf::Width::flex(2)};
    pdf::TableRow header{cell(QStringLiteral("NO"), pdf::Align::Center, true),
                         cell(QStringLiteral("NAMA"), pdf::Align::Center, true),
                         cell(QStringLiteral("TTD"), pdf::Align::Center, true)};
    header.fill = kHeaderFill;
    table.header = {header};
    table.headerStyle = bold;
    table.bodyStyle = regular;
    table.grid = {1, kBlack};
    table.cellPadding = pdf::Edges{};
    table.repeatHeader = false;
    // Numbers start at 1 and follow the position in rows, so skipped blank names leave no gaps in
    // the numbering.
    for (qsizetype i = 0; i < rows.size(); ++i)
        table.rows << dataRow(int(i + 1), rows[i]);
    document.add(pdf::Block(table).withId(QStringLiteral("pemilu-table")));
    co_return document.toPdf();
}
