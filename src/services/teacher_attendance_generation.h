#pragma once
// The generation of a date's missing teacher attendance rows, shared by the coordinator's and the
// duty teacher's data services (each chooses its own staff): the staff chosen who have no row
// that date get a "hadir" row, all in one call of `insert_missing_teacher_attendance`, which
// never touches a row that exists by then (a status set meanwhile stays) and counts only the rows
// it created. A backend error of the write: "Gagal menyimpan data: ".
#include "models/user_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>

QCoro::Task<int> insertMissingTeacherAttendance(supabase::ClientRef client, QString dateKey, QList<UserModel> staff,
                                                std::function<bool(const UserModel&)> expected);
