#pragma once
// The class filter of the treasurer's student lists, built from the loaded students rather than
// the class table: one entry per class a student names with both an id and a name, by grade (a
// class without one last) and then name, labelled "<name> (<grade or ->)".
#include "models/student_model.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace toolkit {
class DropDown;
}

// The value of the first entry, "Semua kelas".
inline const QString kAllClasses = QStringLiteral("*");

struct FeeClassOption {
    int grade = 9999;
    QString classId;
    QString className;
    QString label() const;
};

// With `withoutClass`, students without a class give the entry "Tanpa Kelas" (the empty id),
// counted as grade 9999.
QList<FeeClassOption> feeClassOptions(const QList<StudentModel>& students, bool withoutClass = false);

// Fills `picker` with "Semua kelas" and the options, keeping the entry chosen before when it is
// still offered, without announcing the change.
void fillFeeClassFilter(toolkit::DropDown* picker, const QList<StudentModel>& students, bool withoutClass = false);

// Calls `chosen` with the entry the user takes: none for "Semua kelas", else its class id (the
// empty id for "Tanpa Kelas"), while `context` is there.
void onFeeClassChosen(toolkit::DropDown* picker, QObject* context, std::function<void(std::optional<QString>)> chosen);
