/*
 * Turns payment and scholarship rows into a year's fee grid, one painted row per student. The
 * constructor settles which months are due, setPayments and setScholarships each replace what was
 * loaded before, and the queries then read only that prepared state, so painting a row never goes
 * back to the models. Month numbers run from 1 to 12 as fee months, not calendar months. The cells
 * built by row must keep the order of feeArchiveColumns, since nothing but position ties them
 * together.
 */
#include "screens/shared/widgets/fee_archive_grid.h"

#include "config/theme.h"
#include "helpers/fee_calendar.h"
#include "screens/shared/widgets/fee_sheet_common.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/icons.h"

FeeArchiveBook::FeeArchiveBook(int year, const QDateTime& reference) : m_year(year)
{
    // Slot 0 stays unused so that a fee month is its own index. The comparison includes midnight
    // of the due date itself, so the month already counts as due at 00:00 of that day.
    for (int month = 1; month <= 12; ++month)
        m_due[std::size_t(month)] = reference >= QDateTime(feeMonthDueDate(m_year, month), QTime(0, 0));
}

void FeeArchiveBook::setPayments(const QList<SppPaymentModel>& payments)
{
    // Of two rows with one key the later stays, paid or not.
    QHash<QString, SppPaymentModel> kept;
    for (const SppPaymentModel& p : payments)
        kept.insert(key(p.studentId, p.month), p);
    m_paid.clear();
    // Bits are set only after duplicates are settled: if a paid row for month 3 is followed by an
    // unpaid one with the same key, the unpaid row stays and month 3 gets no bit. Setting bits in
    // the first loop would leave the month paid. The range check keeps the shift within the 16
    // bits.
    for (const SppPaymentModel& p : std::as_const(kept))
        if (p.paid && p.month >= 1 && p.month <= 12)
            m_paid[p.studentId] |= quint16(1u << p.month);
}

void FeeArchiveBook::setScholarships(const QList<SppScholarshipModel>& scholarships)
{
    m_withScholarship.clear();
    for (const SppScholarshipModel& b : scholarships)
        m_withScholarship.insert(b.studentId);
}

QString FeeArchiveBook::key(const QString& studentId, int month)
{
    return studentId + QLatin1Char('|') + QString::number(month);
}

bool FeeArchiveBook::isDue(int month) const { return month >= 1 && month <= 12 && m_due[std::size_t(month)]; }

bool FeeArchiveBook::isPaid(const QString& studentId, int month) const
{
    // The shift binds tighter than the mask. With months 1 and 3 paid the value is 2 + 8 = 10; 10
    // >> 3 is 1, so month 3 is paid, while 10 >> 2 is 2, whose lowest bit is 0. A student without
    // payments yields 0, so no month is paid.
    return month >= 1 && month <= 12 && (m_paid.value(studentId) >> month & 1u) != 0;
}

bool FeeArchiveBook::isFullyPaid(const QString& studentId) const
{
    for (int m = 1; m <= 12; ++m)
        if (!isPaid(studentId, m))
            return false;
    return true;
}

// Unpaid months that are not due yet are left out, so a count of 0 does not mean the whole year is
// paid; isFullyPaid answers that.
int FeeArchiveBook::tunggakanCount(const QString& studentId) const
{
    int count = 0;
    for (int m = 1; m <= 12; ++m)
        if (isDue(m) && !isPaid(studentId, m))
            ++count;
    return count;
}

QList<int> FeeArchiveBook::notDueColumns() const
{
    QList<int> columns;
    for (int m = 1; m <= 12; ++m)
        if (!isDue(m))
            columns << 3 + m;
    return columns;
}

PaintedRow FeeArchiveBook::row(const StudentModel& s, int position) const
{
    // Positions count from 1 but the body background is asked for by an index from 0.
    PaintedRow row{s.id, s.fullName, ResizableTable::bodyBackground(position - 1), {}};
    row.cells << RowCell{.text = QString::number(position),
                         .style = toolkit::TextStyle::BodySmall,
                         .ink = AppTheme::secondaryText(),
                         .align = Qt::AlignCenter};
    // The name takes what the badges leave of the column and ends in "…" when longer.
    RowCell name{.text = s.fullName, .style = toolkit::TextStyle::LabelMedium, .name = QStringLiteral("studentName")};
    if (s.isKurangMampu())
        name.chips << RowChip{QStringLiteral("KM"), material::kOrange800, kFeeChip, QStringLiteral("badgeKm")};
    if (hasScholarship(s.id))
        name.chips << RowChip{QStringLiteral("B"), material::kGreen700, kFeeChip, QStringLiteral("badgeB")};
    row.cells << name;
    row.cells << RowCell{.text = s.className.value_or(QStringLiteral("-")),
                         .style = toolkit::TextStyle::BodySmall,
                         .ink = AppTheme::secondaryText(),
                         .align = Qt::AlignCenter,
                         .name = QStringLiteral("className")};
    const int owed = tunggakanCount(s.id);
    if (owed == 0)
        row.cells << RowCell{.align = Qt::AlignCenter,
                             .mark = MarkBox::Look{{}, {}, 0, toolkit::Icon("check_circle"), 16, AppTheme::moneyIn()},
                             .name = QStringLiteral("noArrears")};
    else
        row.cells << RowCell{.align = Qt::AlignCenter,
                             .chips = {RowChip{QString::number(owed), AppTheme::feeArrears(), kFeeChip}},
                             .name = QStringLiteral("arrearCount")};
    for (int m = 1; m <= 12; ++m)
        row.cells << feeArchiveMonthCell(isPaid(s.id, m), isDue(m));
    return row;
}

QList<ResizableTable::Column> feeArchiveColumns(double number, double name, double klass, double arrears, double month)
{
    using A = ResizableTable::Alignments;
    QList<ResizableTable::Column> columns{
        {QStringLiteral("No"), number, A::center},
        {QStringLiteral("Nama Siswa"), name, A::left},
        {QStringLiteral("Kelas"), klass, A::center},
        {QStringLiteral("Tunggak"), arrears, A::center},
    };
    for (int m = 1; m <= 12; ++m)
        columns << ResizableTable::Column{feeMonthShortName(m), month, A::center};
    return columns;
}

RowCell feeArchiveMonthCell(bool paid, bool due)
{
    // Paid is tested first, so a month paid ahead of its due date shows as paid rather than as not
    // due.
    const QColor color = paid ? AppTheme::moneyIn() : due ? AppTheme::feeArrears() : material::kGrey500;
    QColor tint = color;
    // An alpha of 30 out of 255 gives a faint ground; a month not due yet gets 0 and keeps only
    // its border and icon.
    tint.setAlpha(paid || due ? 30 : 0);
    const toolkit::Icon icon = paid ? toolkit::Icon("check") : due ? toolkit::Icon("close") : toolkit::Icon("remove");
    return RowCell{.align = Qt::AlignCenter,
                   .mark = MarkBox::Look{tint, color, 4, icon, 12, color},
                   .markSize = 16,
                   .name = paid  ? QStringLiteral("monthPaid")
                           : due ? QStringLiteral("monthArrear")
                                 : QStringLiteral("monthNotDue")};
}
