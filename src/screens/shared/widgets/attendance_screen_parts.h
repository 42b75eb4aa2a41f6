#pragma once
// The parts the daily attendance sheet is drawn from: the class drop-down of duty mode, the date
// card, the summary bar with its chips, one student's row with its eight status buttons, the
// chooser of missed lessons under a partly present student, and the lock hint. Each is a plain
// view: the sheet feeds it and listens to its signals; the parts hold no attendance state.
// Rows are updated in place (setState), so a tap on one status repaints one row, not the list.
//
// The parts live in their own namespace: C++ reserves names that begin with an underscore and a
// capital letter, so they go without the underscore.
#include "models/attendance_status.h"
#include "models/class_model.h"
#include "models/student_model.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "widgets/badge.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class InitialAvatar;
class QHBoxLayout;
class QLayout;
class QScrollArea;
class QVBoxLayout;

namespace toolkit {
class Chip;
} // namespace toolkit

namespace attendance_sheet {

// The chosen class among all classes, by name, with the hint "Pilih Kelas".
class ClassDropdown : public toolkit::DropDown {
    Q_OBJECT
public:
    explicit ClassDropdown(QWidget* parent = nullptr);
    // Refills the entries only when the classes changed; selects `chosenId` without signalling.
    void setClasses(const QList<ClassModel>& classes, const std::optional<QString>& chosenId);

signals:
    void classChosen(const QString& classId);

private:
    QStringList m_ids;
    QStringList m_signature;
};

// The date card of the homeroom sheet, the period monitor and the prayer sheet: a calendar icon,
// the date with Indonesian names, "Hari ini" under it in small muted text for today, and an edit
// icon. A tap emits clicked().
class DateSelector : public toolkit::Card {
    Q_OBJECT
public:
    explicit DateSelector(QWidget* parent = nullptr);
    void setDate(const QDate& date, const QString& formatted, bool isToday);

private:
    QLabel* m_date;
    QLabel* m_today;
};

// The sheet's counters: the count and its label in darker shades of `color`, on an outlined tint of
// it.
CountLook counterLook(const QColor& color);

// The counters of the sheet: Hadir, HT, Absen, Sakit and Izin always; PI, PS and BO when above
// zero; a light green tint and an "OK" badge while the sheet was just saved.
class SummaryBar : public QWidget {
    Q_OBJECT
public:
    struct Counts {
        int hadir = 0, ht = 0, absen = 0, sakit = 0, izin = 0, pi = 0, ps = 0, skor = 0;
    };
    explicit SummaryBar(QWidget* parent = nullptr);
    void setCounts(const Counts& counts, bool justSaved);
    // The chips on show, in order.
    QList<CountChip*> visibleChips() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<CountChip*> m_chips;
    QWidget* m_savedBadge;
    bool m_justSaved = false;
};

// A lock icon whose tooltip says that some rows cannot be changed.
class TooltipMessage : public QLabel {
    Q_OBJECT
public:
    static QString text()
    {
        return QStringLiteral("Beberapa siswa sedang dalam masa izin/skorsing dan tidak dapat diubah");
    }
    explicit TooltipMessage(QWidget* parent = nullptr);
};

// The lessons a partly present student missed, under the student's row on the homeroom sheet and
// on the period monitor: a box headed "Jam/Mapel yang TIDAK hadir" with one chip per lesson of the
// day, in the order given, selected when its label is in the selection; or the line "Tidak ada
// jadwal hari ini untuk dipilih." when the day has none. On the sheet the chips tick and wrap, and
// the line is plain muted text. On the monitor the box is amber, the chips scroll sideways and a
// selected one shows a close mark, a darker bold label and an amber border, and the line stands in
// a light amber box in italics.
class MissingPeriodSelector : public QWidget {
    Q_OBJECT
public:
    enum class Look { Sheet, Monitor };
    explicit MissingPeriodSelector(Look look = Look::Sheet, QWidget* parent = nullptr);
    // Rebuilds the chips only when the lessons changed; selects the labels in `ticked`.
    void setLessons(const QStringList& lessonLabels, const QStringList& ticked);
    QList<toolkit::Chip*> chips() const { return m_chips; }

signals:
    // The selection after a tap: the earlier labels in their order, a newly selected label at the
    // end. An untick takes the label out on the sheet (chips with the same label tick together);
    // on the monitor it takes out its first occurrence.
    void selectionChanged(const QStringList& ticked);

private:
    void toggled(const QString& label, bool checked);

    Look m_look;
    QStringList m_lessons;
    QStringList m_ticked;
    QList<toolkit::Chip*> m_chips;
    QWidget* m_box;
    QLayout* m_chipRow;
    QScrollArea* m_sideways = nullptr;
    QWidget* m_none;
};

// A status button of a row: the letter in a rounded box of 40 × 36, outlined and tinted in its
// colour when it is the row's status.
class StatusButton : public QAbstractButton {
    Q_OBJECT
public:
    StatusButton(const AttendanceStatus& kind, QWidget* parent = nullptr);
    const QString& status() const { return m_kind.key; }
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    QSize sizeHint() const override { return {40, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AttendanceStatus m_kind;
    bool m_shown = false;
};

// One student's row: avatar, name, the lock badge, a notes hint, the NISN, the eight status
// buttons and, for a partly present student, the missed-lesson chooser.
class StudentAttendanceTile : public toolkit::Card {
    Q_OBJECT
public:
    struct State {
        QString status;
        bool locked = false;
        // "Guru Mapel", "BO" or "Izin" for a locked row.
        std::optional<QString> lockReason;
        std::optional<QString> notes;
        friend bool operator==(const State&, const State&) = default;
    };

    explicit StudentAttendanceTile(const StudentModel& student, QWidget* parent = nullptr);

    const QString& studentId() const { return m_studentId; }
    const StudentModel& student() const { return m_student; }
    const State& state() const { return m_state; }
    // Changes only what differs from the row's current state.
    void setState(const State& state);
    // The chooser under the row while its status is "hadir_tidak_lengkap" (made on first use).
    void setMissedPeriods(const QStringList& lessonLabels, const QStringList& ticked);
    MissingPeriodSelector* selector() const { return m_selector; }
    QList<StatusButton*> buttons() const { return m_buttons; }

    static QString initialOf(const QString& name);

signals:
    void statusTapped(const QString& studentId, const QString& status);
    void missedPeriodsChanged(const QString& studentId, const QStringList& ticked);

private:
    QString m_studentId;
    StudentModel m_student;
    State m_state;
    bool m_drawn = false;
    InitialAvatar* m_avatar;
    QLabel* m_name;
    QLabel* m_lockIcon;
    QLabel* m_lockBadge;
    QLabel* m_notesIcon;
    QList<StatusButton*> m_buttons;
    QVBoxLayout* m_column;
    MissingPeriodSelector* m_selector = nullptr;
    QString m_fullName;
};

} // namespace attendance_sheet
