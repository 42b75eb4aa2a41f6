#pragma once
// The student list that the administrator's screens and several other screens show (all students
// or one class's), with the student writes and transfers, each followed by a reload of the class
// last named. Registered at the root; created on the first lookup.
#include "helpers/app_exception.h"
#include "providers/failure_keeping_notifier.h"

#include "models/student_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AdminService;

class StudentProvider : public FailureKeepingNotifier {
    Q_OBJECT
public:
    explicit StudentProvider(QObject* parent = nullptr);
    ~StudentProvider() override;

    // By lower-cased full name.
    const QList<StudentModel>& students() const { return m_students; }
    // True while a load runs that began while no load had succeeded (or after forceReload).
    bool isLoading() const { return m_isLoading; }
    bool isLoaded() const { return m_isLoaded; }
    // error() and failure() are cleared by a successful load.
    bool hasData() const { return m_isLoaded && !m_students.isEmpty(); }
    // The class of the last load that named one; reloads after writes load it (all students when
    // none).
    const std::optional<QString>& classId() const { return m_classId; }

    // Loads `classId` (remembering it), else the remembered class, else every student. A load that
    // a newer one overtook leaves the state to the newer one; a failure keeps the old list.
    QCoro::Task<> loadStudents(std::optional<QString> classId = std::nullopt);
    // loadStudents with the progress state raised again.
    QCoro::Task<> forceReload(std::optional<QString> classId = std::nullopt);

    // Each write answers true on success (after forceReload of the remembered class), false after a
    // failure whose text is then in error().
    QCoro::Task<bool> createStudent(StudentModel student);
    QCoro::Task<bool> updateStudent(QString studentId, QJsonObject data);
    QCoro::Task<bool> deleteStudent(QString studentId);
    // Reloads (and from then on remembers) `classId`.
    QCoro::Task<bool> deleteAllStudentsInClass(QString classId);
    QCoro::Task<bool> transferStudent(QString studentId, std::optional<QString> fromClassId, QString toClassId,
                                      QString reason);
    QCoro::Task<bool> bulkTransferStudents(QString reason, QStringList studentIds, QString toClassId);
    QCoro::Task<bool> undoTransfer(QString studentId, std::optional<QString> fromClassId, QString toClassId);

private:
    std::unique_ptr<AdminService> m_service;
    QList<StudentModel> m_students;
    bool m_isLoading = false;
    bool m_isLoaded = false;
    std::optional<QString> m_classId;
    quint64 m_loadSerial = 0;
};
