#pragma once
// The full page on which the homeroom teacher fills one student's manual part of one report-card
// configuration: the scores of the manual subjects, the manual absence counts, the attitude and
// activity marks, and the note. It is opened on a set of sections (the homeroom screen passes one)
// and always saves the student's whole manual part. It pops with the stored manual part (a QVariant
// of RaporExtra), or with nothing when the teacher goes back without saving.
//
// What it writes: `rapor_extras` through RaporService.saveExtra (an upsert on configuration and
// student), or, when the attendance section is emptied on a stored part, only the three manual
// counts through clearManualAttendance. Fields left empty are left out of the row, so they keep
// their stored values; the score map and the activity marks are always written whole, rebuilt from
// the configuration, so keys of lines or activities no longer configured drop off.
//
// A locked configuration or an applied part disables every input and the save; the preview (the
// student's card assembled from the unsaved inputs) stays available. The backend refuses writes of
// a locked or applied part and of another class's student; the refusal shows as "Gagal menyimpan: ".
#include "models/rapor_config_model.h"
#include "models/rapor_data.h"
#include "models/student_model.h"
#include "services/rapor_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;
class ScreenFrame;

namespace toolkit {
class DropDown;
class TextArea;
class TextField;
} // namespace toolkit

// The score fields' input rule: an empty text and a text that is not a number pass (validation
// names the field later); a number of 100 or more is refused, so the field keeps its previous
// text; anything else, decimals with "," or "." and negatives included, passes.
class Max99Formatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// One activity kind of the configuration with the mark chosen for it.
struct ActEdit {
    QString id;   // the Indonesian name; "" for kinds of the older forms
    QString arab; // the Arabic name, under which the mark is stored
    QString nilai;
};

class RaporExtraEditor : public toolkit::Scaffold {
    Q_OBJECT
public:
    RaporExtraEditor(RaporConfig config, StudentModel student, std::optional<RaporExtra> stored,
                     QMap<QString, RaporExtra> allExtras, QString waliKelasName, QSet<QString> sections,
                     QWidget* parent = nullptr);
    ~RaporExtraEditor() override;

    // The five marks, best first, with the label the attitude choices show beside each.
    static const QList<std::pair<QString, QString>>& marks();

    // ---- state, open to the tests --------------------------------------------------------------
    bool isSaving() const { return m_saving; }
    bool isLocked() const { return m_locked; }
    QString sectionTitle() const { return m_sectionTitle; }
    // The app bar's whole title (the bar shows it cut to its width).
    QString title() const { return m_title; }
    const QList<RaporSubjectRow>& extraRows() const { return m_extraRows; }
    const QList<ActEdit>& activityRows() const { return m_activities; }
    const std::optional<RaporAttendance>& autoAttendance() const { return m_auto; }
    toolkit::TextField* scoreField(const QString& key) const { return m_scoreCtl.value(key); }

    // ---- the steps -------------------------------------------------------------------------------
    // Trimmed, every "," as "."; none when the text is not a number.
    static std::optional<double> _parseScore(const QString& text);
    // Trimmed whole number; none when it is not one or below 0.
    static std::optional<int> _parseInt(const QString& text);
    // "Terbilang: …" for a typed number and "Rata-rata kelas: …" when the line has an average,
    // joined by " • "; "" when neither.
    QString _scoreInfo(const QString& key) const;
    // The other students' stored scores under `key` and the typed one: (mean, count); none without
    // any.
    std::optional<std::pair<double, int>> _classAverage(const QString& key) const;
    // The messages of the shown sections' rules, in order; empty when everything is filled.
    QStringList _validateAll() const;
    RaporExtra _buildExtra() const;
    QCoro::Task<> _save();
    QCoro::Task<> _preview();

private:
    QCoro::Task<> _loadAuto();
    void buildPage();
    QWidget* bannerBox();
    QWidget* nilaiSection();
    QWidget* absenSection();
    QWidget* karakterSection();
    QWidget* catatanSection();
    toolkit::DropDown* _sikapDropdown(const QString& label, int index);
    QWidget* _activityRow(int index);
    void updateScoreInfo(const QString& key);
    void updateAutoLine();
    void updateNoteBox();
    void setSaving(bool saving);
    void closeWith(const RaporExtra& extra);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void elideTitle();

    RaporConfig m_config;
    StudentModel m_student;
    std::optional<RaporExtra> m_stored;
    QMap<QString, RaporExtra> m_allExtras;
    QString m_waliKelasName;
    QSet<QString> m_sections;
    RaporService m_service;

    bool m_applied = false;
    bool m_locked = false;
    QString m_sectionTitle;
    QList<RaporSubjectRow> m_extraRows;
    std::optional<QString> m_sikap[3];
    std::optional<QString> m_catatan;
    std::optional<QString> m_keputusan;
    std::optional<QDate> m_tanggalRapor;
    QList<ActEdit> m_activities;
    bool m_saving = false;
    bool m_previewing = false; // one preview at a time; a second press meanwhile does nothing
    std::optional<RaporAttendance> m_auto;

    std::unique_ptr<ScreenFrame> m_frame; // the bar with the back arrow
    QString m_title;
    QLabel* m_titleLabel = nullptr;
    QMap<QString, toolkit::TextField*> m_scoreCtl;
    QMap<QString, QLabel*> m_scoreInfoLabel;
    toolkit::TextField* m_sakitCtl = nullptr;
    toolkit::TextField* m_izinCtl = nullptr;
    toolkit::TextField* m_alpaCtl = nullptr;
    QLabel* m_autoLine = nullptr;
    toolkit::TextArea* m_catatanCtl = nullptr;
    QWidget* m_noteBox = nullptr;
    QLabel* m_noteArabic = nullptr;
    QPushButton* m_saveButton = nullptr;
};
