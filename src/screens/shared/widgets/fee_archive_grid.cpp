#include "screens/shared/widgets/fee_archive_grid.h"

#include "config/theme.h"
#include "helpers/fee_calendar.h"
#include "screens/shared/widgets/fee_sheet_common.h"
#include "widgets/elided_label.h"
#include "widgets/mark_box.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>

void FeeArchiveBook::setPayments(const QList<SppPaymentModel>& payments)
{
    m_payments.clear();
    for (const SppPaymentModel& p : payments)
        m_payments.insert(key(p.studentId, p.month), p);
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

bool FeeArchiveBook::isDue(int month) const
{
    return m_reference >= QDateTime(feeMonthDueDate(m_year, month), QTime(0, 0));
}

bool FeeArchiveBook::isPaid(const QString& studentId, int month) const
{
    const auto found = m_payments.constFind(key(studentId, month));
    return found != m_payments.cend() && found->paid;
}

bool FeeArchiveBook::isFullyPaid(const QString& studentId) const
{
    for (int m = 1; m <= 12; ++m)
        if (!isPaid(studentId, m))
            return false;
    return true;
}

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

QList<QWidget*> FeeArchiveBook::rowCells(const StudentModel& s, int position) const
{
    QList<QWidget*> cells;
    cells << styledLabel(QString::number(position), toolkit::TextStyle::BodySmall, QString(),
                         AppTheme::secondaryText());
    auto* name = new QWidget;
    auto* nameRow = new QHBoxLayout(name);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(3);
    if (s.isKurangMampu())
        nameRow->addWidget(badgeLabel(QStringLiteral("KM"), QStringLiteral("badgeKm"), material::kOrange800, kFeeChip));
    if (hasScholarship(s.id))
        nameRow->addWidget(badgeLabel(QStringLiteral("B"), QStringLiteral("badgeB"), material::kGreen700, kFeeChip));
    // The name takes what the badges leave of the column and ends in "…" when longer.
    nameRow->addWidget(styledElidedLabel(s.fullName, toolkit::TextStyle::LabelMedium, QStringLiteral("studentName")),
                       1);
    cells << name;
    cells << styledElidedLabel(s.className.value_or(QStringLiteral("-")), toolkit::TextStyle::BodySmall,
                               QStringLiteral("className"), 1, AppTheme::secondaryText());
    const int owed = tunggakanCount(s.id);
    if (owed == 0) {
        auto* ok = new QLabel;
        ok->setObjectName(QStringLiteral("noArrears"));
        ok->setPixmap(toolkit::iconPixmap(toolkit::Icon("check_circle"), AppTheme::moneyIn(), 16));
        cells << ok;
    } else {
        cells << badgeLabel(QString::number(owed), QStringLiteral("arrearCount"), AppTheme::feeArrears(), kFeeChip);
    }
    for (int m = 1; m <= 12; ++m)
        cells << feeArchiveMonthCell(isPaid(s.id, m), isDue(m));
    return cells;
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

QWidget* feeArchiveMonthCell(bool paid, bool due)
{
    const QColor color = paid ? AppTheme::moneyIn() : due ? AppTheme::feeArrears() : QColor(Qt::gray);
    QColor tint = color;
    tint.setAlpha(paid || due ? 30 : 0);
    const toolkit::Icon icon = paid ? toolkit::Icon("check") : due ? toolkit::Icon("close") : toolkit::Icon("remove");
    auto* box = new MarkBox({tint, color, 4, icon, 12, color}, 16);
    box->setObjectName(paid  ? QStringLiteral("monthPaid")
                       : due ? QStringLiteral("monthArrear")
                             : QStringLiteral("monthNotDue"));
    return box;
}
