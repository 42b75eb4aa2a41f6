#pragma once
// Plain views of the homeroom report-card screen: the card of one student with its aspect and
// decision buttons, the decision dialog, and the import's confirmation. They hold no state of the
// screen; each is drawn from a value and reports through signals or its dialog result.
// (Names without a leading underscore: "_" followed by a capital letter is reserved in C++.)
#include "models/rapor_config_model.h"
#include "models/student_model.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How far one student's manual part is filled, and what may be changed.
struct RaporFillState {
    enum class Lulus { None, Positive, Negative };
    bool nilai = false;
    bool absen = false;
    bool karakter = false;
    bool catatan = false;
    bool lulus = false; // a non-empty decision
    bool locked = false;
    bool complete = false;
    bool hasExtra = false;
    Lulus lulusState = Lulus::None;

    // `manualKeys`: the configuration's manual lines; `extra`: the student's stored part, if any.
    static RaporFillState of(const RaporConfig& config, const QStringList& manualKeys, const RaporExtra* extra);
};

// The decision values of a student's class grade: "lulus"/"tidak_lulus" for 9 and 12, else
// "naik"/"tidak", with their labels and the decision button's caption.
struct RaporDecisionChoice {
    QString positive, positiveLabel, negative, negativeLabel, caption;
    static RaporDecisionChoice forGrade(std::optional<int> grade);
};
// "Naik", "Tidak naik", "Lulus", "Tidak lulus"; "Kosong" for anything else.
QString raporKeputusanLabel(const std::optional<QString>& keputusan);

// One student: the avatar of its state, name, subtitle, the PDF button, the four aspect buttons
// and, in semester 2, the decision button.
class RaporStudentCard : public QWidget {
    Q_OBJECT
public:
    RaporStudentCard(const StudentModel& student, const RaporFillState& state, const QString& subtitle,
                     bool showKeputusan, QWidget* parent = nullptr);

signals:
    void aspectChosen(const QString& section); // "nilai", "absen", "karakter", "catatan"
    void decisionChosen();
    void pdfChosen();
};

// "Keputusan — <name>": the positive and negative options (a check mark on the stored one) and
// "Batalkan Keputusan" (only with a stored decision). Finishes with one of the answers below, or
// QDialog::Rejected when closed without a choice.
class RaporDecisionDialog : public QDialog {
    Q_OBJECT
public:
    enum Answer { Positive = 10, Negative = 11, Cancel = 12 };
    RaporDecisionDialog(const QString& studentName, const RaporDecisionChoice& choice,
                        const std::optional<QString>& stored, QWidget* parent = nullptr);
};

// One line of the import's change list.
struct RaporImportChange {
    QString student, section, detail, oldValue, newValue;
};

// The import's confirmation: the changes as a table, the skipped and warned lines (15 at most
// each). Accepted only by "Terapkan", which is there only with changes.
class RaporImportConfirmDialog : public QDialog {
    Q_OBJECT
public:
    RaporImportConfirmDialog(const QList<RaporImportChange>& changes, const QStringList& skipped,
                             const QStringList& warnings, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};
