/*
 * Derives the class choices from a student list and connects them to a drop-down.
 * feeClassOptions() collects and sorts, fillFeeClassFilter() writes the result with the class id
 * as each option's data, and onFeeClassChosen() turns that data back into an optional id.
 */
#include "screens/bendahara/fee_class_filter.h"

#include "toolkit/widgets/drop_down.h"

#include <QSet>
#include <QSignalBlocker>
#include <algorithm>

QString FeeClassOption::label() const
{
    return className + QStringLiteral(" (") + (grade == 9999 ? QStringLiteral("-") : QString::number(grade))
           + QLatin1Char(')');
}

QList<FeeClassOption> feeClassOptions(const QList<StudentModel>& students, bool withoutClass)
{
    QList<FeeClassOption> options;
    QSet<QString> seen;
    for (const StudentModel& s : students) {
        // The empty string in seen marks the "Tanpa Kelas" entry as added, so it appears once.
        if (withoutClass && !s.classId && !seen.contains(QString())) {
            seen.insert(QString());
            options << FeeClassOption{9999, QString(), QStringLiteral("Tanpa Kelas")};
        }
        if (!s.classId || !s.className || seen.contains(*s.classId))
            continue;
        // The first student of a class decides its name and grade; later ones are skipped by id.
        seen.insert(*s.classId);
        options << FeeClassOption{s.grade.value_or(9999), *s.classId, *s.className};
    }
    // Names compare as text within a grade, so "7-10" comes before "7-2".
    std::stable_sort(options.begin(), options.end(), [](const FeeClassOption& a, const FeeClassOption& b) {
        return a.grade != b.grade ? a.grade < b.grade : a.className < b.className;
    });
    return options;
}

void fillFeeClassFilter(toolkit::DropDown* picker, const QList<StudentModel>& students, bool withoutClass)
{
    // Has to be read before clear() drops the entries.
    const QVariant chosen = picker->currentData();
    const QSignalBlocker blocker(picker);
    picker->clear();
    picker->addItem(QStringLiteral("Semua kelas"), kAllClasses);
    for (const FeeClassOption& option : feeClassOptions(students, withoutClass))
        picker->addItem(option.label(), option.classId);
    // findData() gives -1 for a class no longer offered, and max turns that into 0, "Semua kelas".
    picker->setCurrentIndex(std::max(0, picker->findData(chosen)));
}

void onFeeClassChosen(toolkit::DropDown* picker, QObject* context, std::function<void(std::optional<QString>)> chosen)
{
    QObject::connect(picker, &toolkit::DropDown::currentIndexChanged, context, [picker, chosen] {
        const QVariant data = picker->currentData();
        chosen(data.isValid() && !data.isNull() && data.toString() != kAllClasses
                   ? std::optional<QString>(data.toString())
                   : std::nullopt);
    });
}
