#pragma once
// The full page on which the homeroom teacher fills one student's manual part of one report-card
// configuration: the scores of the manual subjects, the manual absence counts, the attitude and
// activity marks, and the note. It is opened on a set of sections (the homeroom screen passes one)
// and always saves the student's whole manual part. It pops with the stored manual part (a QVariant
// of RaporExtra), or with nothing when the teacher goes back without saving.
#include "models/rapor_config_model.h"
#include "models/student_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

class RaporExtraEditor : public toolkit::Scaffold {
    Q_OBJECT
public:
    RaporExtraEditor(RaporConfig config, StudentModel student, std::optional<RaporExtra> stored,
                     QMap<QString, RaporExtra> allExtras, QString waliKelasName, QSet<QString> sections,
                     QWidget* parent = nullptr);
    ~RaporExtraEditor() override;

private:
    RaporConfig m_config;
    StudentModel m_student;
    std::optional<RaporExtra> m_stored;
    QMap<QString, RaporExtra> m_allExtras;
    QString m_waliKelasName;
    QSet<QString> m_sections;
};
