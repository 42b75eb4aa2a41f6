#pragma once
// The read-only fee archive of an academic year, shared by the treasurer's archive of every
// student and the homeroom teacher's archive of the class: the payments by student and fee month,
// the active scholarships, which fee months are due at the reference time (a month is due from
// the first day of its calendar month), and one grid row per student, painted under the table's
// header: number, name with the "KM" and "B" badges, class, the count of due unpaid months, and a
// box per month.
#include "models/spp_models.h"
#include "models/student_model.h"
#include "widgets/painted_list.h"
#include "widgets/resizable_table.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>

class FeeArchiveBook {
public:
    FeeArchiveBook() = default;
    FeeArchiveBook(int year, const QDateTime& reference);

    int year() const { return m_year; }
    // Every row under its key; of two rows with one key the later stays.
    void setPayments(const QList<SppPaymentModel>& payments);
    void setScholarships(const QList<SppScholarshipModel>& scholarships);

    // "<student id>|<fee month>".
    static QString key(const QString& studentId, int month);
    bool isDue(int month) const;
    bool isPaid(const QString& studentId, int month) const;
    bool isFullyPaid(const QString& studentId) const;
    int tunggakanCount(const QString& studentId) const;
    bool hasScholarship(const QString& studentId) const { return m_withScholarship.contains(studentId); }
    // The columns of the months not due yet (for a dimmed header), counted as the grid's columns.
    QList<int> notDueColumns() const;

    // One student's grid row at `position` (from 1), keyed by the student's id.
    PaintedRow row(const StudentModel& student, int position) const;

private:
    int m_year = 0;
    // Per fee month (1 to 12): whether it is due at the reference time, worked out once, as every
    // row asks for every month.
    std::array<bool, 13> m_due{};
    // Per student, a bit per fee month paid (bit 1 for July), from the rows as kept.
    QHash<QString, quint16> m_paid;
    QSet<QString> m_withScholarship;
};

// The grid's sixteen columns with the widths given for "No", "Nama Siswa", "Kelas", "Tunggak" and
// each month.
QList<ResizableTable::Column> feeArchiveColumns(double number, double name, double klass, double arrears, double month);
// The month box: a tick when paid, a cross when due and unpaid, a dash otherwise.
RowCell feeArchiveMonthCell(bool paid, bool due);
