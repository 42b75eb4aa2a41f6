#pragma once
// The parts the duty teacher's daily teacher attendance sheet is drawn from: one teacher's row
// with its five status buttons (a long press on them asks for notes), the HT subtitle, the class
// picker of "hadir_tidak_lengkap" and the notes dialog. Each is a plain view: the sheet feeds it and listens to its
// signals; the parts hold no attendance state. They live in their own namespace and go without the leading underscore
// their names would otherwise carry (C++ reserves an underscore followed by a capital).
#include "models/teacher_attendance_model.h"
#include "models/teacher_status_table.h"
#include "services/piket_service.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QLineEdit;

namespace piket_teacher_sheet {

// The status buttons' looks, in the row's order.
const QList<TeacherStatusLook>& statusButtons();

// "Mapel (07:30–08:10)"; the time part only when both times are given.
QString scheduleLabel(const TeacherLesson& lesson);
// The class alone, or the class, " — " and the distinct labels of the teacher's lessons in it,
// ascending, joined by ", ".
QString classLabel(const QString& className, const QList<TeacherLesson>& lessons);
// The amber HT subtitle: each class named by the notes with its lessons, joined by "; "; notes
// that name no class are returned as they are (and `named` is false).
QString htSubtitle(const QString& notes, const QList<TeacherLesson>& lessons, bool* named = nullptr);

class TeacherAttendanceTile : public toolkit::Card {
    Q_OBJECT
public:
    TeacherAttendanceTile(const TeacherAttendanceModel& row, int number, const QString& status,
                          const QString& roleLabel, bool onLeave, const QList<TeacherLesson>& lessons,
                          QWidget* parent = nullptr);

signals:
    void statusTapped(const QString& status);
    void notesRequested(const QString& status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_status;
    class QTimer* m_pressTimer = nullptr;
};

// "Pilih Kelas HT": a chip per class (a class another teacher holds is disabled); "OK" accepts
// with the chosen classes in the order chosen.
class ClassHtDialog : public QDialog {
    Q_OBJECT
public:
    ClassHtDialog(const QStringList& classes, const QList<TeacherLesson>& lessons, const QStringList& selected,
                  const MissedClassHolders& holders, const QString& teacherId, QWidget* parent = nullptr);
    const QStringList& selected() const { return m_selected; }

private:
    QStringList m_selected;
};

// "Catatan <status label>" with the field "Keterangan (opsional)"; "OK" accepts.
class NotesDialog : public QDialog {
    Q_OBJECT
public:
    NotesDialog(const QString& status, const QString& notes, QWidget* parent = nullptr);
    QString text() const;

private:
    QLineEdit* m_edit;
};

} // namespace piket_teacher_sheet
