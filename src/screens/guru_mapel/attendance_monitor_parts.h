#pragma once
// The parts the period attendance monitor is drawn from: the date card, the counter card with its
// chips, one student's tile with the eight status letters (shown, never tapped), and the chooser
// of missed lessons under a partly present student. Each is a plain view fed by the monitor; the
// chooser reports a toggled chip and holds no attendance state of its own.
//
// The parts live in their own namespace: C++ reserves names that begin with an underscore and a
// capital letter, so they go without the underscore.
#include "models/student_model.h"
#include "widgets/badge.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QHBoxLayout;

namespace toolkit {
class Chip;
}

namespace period_monitor {

// The dark amber of the monitor's warning texts, the missed lessons and the late arrivals.
inline const QColor& kMonitorDarkAmber = material::kAmber950;

// The key with its first letter upper-cased ("Hadir_tidak_lengkap").
QString capitalised(const QString& status);

// The counter card: Hadir, Absen, Sakit and Izin always, HT, PI and PS only above zero, sharing
// the width equally.
class SummaryBar : public toolkit::Card {
    Q_OBJECT
public:
    explicit SummaryBar(QWidget* parent = nullptr);
    void setCounts(int total, int hadir, int ht, int absen, int sakit, int izin, int pulangIzin, int pulangSakit);
    // The chips on show, in order.
    QList<CountChip*> visibleChips() const;

private:
    QList<CountChip*> m_chips;
};

// The eight status letters in a row, the effective one highlighted, at half opacity; taps go
// through to nothing.
class StatusLetters : public QWidget {
    Q_OBJECT
public:
    explicit StatusLetters(QWidget* parent = nullptr);
    void setStatus(const QString& status);
    const QString& status() const { return m_status; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_status;
};

// One student's card: avatar (a lock for a locked student), name, the line that says where the
// status comes from, the notes of a partly present day, and the status letters.
class StudentAttendanceTile : public toolkit::Card {
    Q_OBJECT
public:
    struct Data {
        StudentModel student;
        QString effectiveStatus;
        QString baseStatus;
        bool hasOverride = false;
        bool locked = false;
        std::optional<QString> lockReason;
        // Shown only for a partly present student.
        std::optional<QString> notes;
    };
    explicit StudentAttendanceTile(const Data& data, QWidget* parent = nullptr);
    const Data& data() const { return m_data; }

private:
    Data m_data;
};

} // namespace period_monitor
