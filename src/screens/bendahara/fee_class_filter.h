#pragma once
// The class filter of the treasurer's student lists, built from the loaded students rather than
// the class table: one entry per class a student names with both an id and a name, by grade (a
// class without one last) and then name, labelled "<name> (<grade or ->)".
#include "models/student_model.h"

#include <QList>
#include <QString>

struct FeeClassOption {
    int grade = 9999;
    QString classId;
    QString className;
    QString label() const;
};

// With `withoutClass`, students without a class give the entry "Tanpa Kelas" (the empty id),
// counted as grade 9999.
QList<FeeClassOption> feeClassOptions(const QList<StudentModel>& students, bool withoutClass = false);
