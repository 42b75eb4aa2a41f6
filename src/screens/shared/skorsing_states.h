#pragma once
// What the suspension screens load, apart from their views: the one list the counsellor's and
// student affairs' suspension lists show in three groups, and the students and classes the
// proposal form offers. Both belong to the screen that creates them (their QObject parent) and
// drop results that arrive after it has gone.
#include "models/class_model.h"
#include "models/skorsing_model.h"
#include "models/student_model.h"
#include "services/bk_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <utility>

// The loaded suspensions of "/bk/skorsing" and "/kesiswaan/skorsing". The screen's load cycle
// reads them (read()) and keeps what its current load gives (setItems()): a read that a newer one
// overtook never replaces the list.
class SkorsingListState : public QObject {
    Q_OBJECT
public:
    // The heading of each group, in the order the screen shows them.
    struct Group {
        QString heading;
        QList<SkorsingModel> items; // in the list's order
    };

    // `waitingHeading` names the group of proposals: "Menunggu Persetujuan Kesiswaan" for the
    // counsellor, "Menunggu Persetujuan" for student affairs.
    SkorsingListState(QString waitingHeading, QObject* parent = nullptr);

    const QList<SkorsingModel>& items() const { return m_items; }
    void setItems(QList<SkorsingModel> items) { m_items = std::move(items); }
    // The waiting, running and finished groups; empty when none of them has a row (the screen
    // then shows emptyText()). The waiting group holds the proposals, the running one every
    // approved suspension (whatever its first day), the finished one the ended ones; a row of
    // another status is in no group.
    QList<Group> groups() const;
    static QString emptyText() { return QStringLiteral("Belum ada data skorsing"); }

    // Reads every suspension; a failure reaches the caller (the list stays as it was).
    QCoro::Task<QList<SkorsingModel>> read() const;

private:
    BkService m_service;
    QString m_waitingHeading;
    QList<SkorsingModel> m_items;
};

// The proposal form's data: every student and every class, read together, and read again on
// every master-data change while no save runs. A failed read keeps what the lists held; the form's
// own read lets the failure through, a master-data change's read does not (the next change tries
// again).
class SkorsingFormState : public QObject {
    Q_OBJECT
public:
    explicit SkorsingFormState(QObject* parent = nullptr);

    const QList<StudentModel>& students() const { return m_students; }
    const QList<ClassModel>& classes() const { return m_classes; }
    // The students of one class, each once, in the order of students().
    QList<StudentModel> studentsOfClass(const QString& classId) const;

    QDateTime tanggalMulai;   // the moment the form opened
    QDateTime tanggalSelesai; // three days (72 hours) later
    bool saving = false;

    // Reads both lists; `changed` when they arrived, the failure thrown otherwise.
    QCoro::Task<> loadData();

signals:
    void changed();

private:
    void onMasterDataChanged();
    QCoro::Task<> loadQuietly();

    BkService m_service;
    QList<StudentModel> m_students;
    QList<ClassModel> m_classes;
};
