#pragma once
// "/wali-kelas/dashboard": the homeroom teacher's home. The class's figures, the progress of the
// student data verification, today's leave permissions and suspensions, the students with
// records or counselling warnings, and sixteen quick actions to the homeroom screens. It only
// reads. The thirteen reads of the figures run side by side; a read that fails leaves its
// figure as it was and is named in an error notice with a retry, while the others still show.
#include "models/class_model.h"
#include "models/permission_request_model.h"
#include "models/skorsing_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class BkLayananModel;
class ScreenFrame;
struct DashboardRead;
class ReportingService;
class StudentRecordModel;
class WaliKelasService;

class WaliKelasDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    // One line of the student recap.
    struct RekapSiswaRow {
        QString studentId;
        QString name;
        int pelanggaran = 0;
        int prestasi = 0;
        QString peringatan; // "" when none
    };

    explicit WaliKelasDashboard(QWidget* parent = nullptr);
    ~WaliKelasDashboard() override;

    bool isLoading() const;
    const std::optional<ClassModel>& myClass() const { return m_class; }
    // The reads that failed in the last load, each as "<what>: <error>"; empty when all arrived.
    const QStringList& loadErrors() const { return m_loadErrors; }

    // "Selamat Pagi" before 12, "Selamat Siang" from 12 to 16, "Selamat Malam" from 17.
    static QString _greeting(const QTime& time);
    // The higher of two warnings on the ladder peringatan < sp1 < sp2 < sp3 < do: `candidate`
    // replaces `current` when `current` is off the ladder (or empty) or stands lower on it; a
    // warning off the ladder never replaces one on it.
    static QString _highestPeringatan(const QString& current, const QString& candidate);
    // The recap's lines: records and counselling services by student, those with a record or a
    // warning, by lower-cased name.
    static QList<RekapSiswaRow> buildRekap(const QList<StudentRecordModel>& records,
                                           const QList<BkLayananModel>& services);

private:
    struct Figures;
    QCoro::Task<std::optional<std::vector<DashboardRead>>> reads();
    std::vector<DashboardRead> statsReads(const QString& classId);
    void drawLoaded();
    void render();
    QWidget* buildPage();

    std::unique_ptr<WaliKelasService> m_service;
    std::unique_ptr<ReportingService> m_reporting;
    std::unique_ptr<Figures> m_figures;
    std::optional<ClassModel> m_class;
    bool m_classLookedUp = false;
    std::optional<QString> m_classFailure;
    QStringList m_loadErrors;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
};
