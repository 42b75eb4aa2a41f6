#pragma once
// The class list that the administrator's screens and several other screens show, with the class
// writes, each followed by a reload. Registered at the root; created on the first lookup.
#include "helpers/app_exception.h"
#include "providers/failure_keeping_notifier.h"

#include "models/class_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AdminService;

class ClassProvider : public FailureKeepingNotifier {
    Q_OBJECT
public:
    explicit ClassProvider(QObject* parent = nullptr);
    ~ClassProvider() override;

    // By grade (a class without a grade last), then name.
    const QList<ClassModel>& classes() const { return m_classes; }
    // True while a load runs that began before any load had succeeded.
    bool isLoading() const { return m_isLoading; }
    bool isLoaded() const { return m_isLoaded; }
    // error() ("Gagal …" for a refused write) and failure() are cleared by a successful load.
    bool hasData() const { return m_isLoaded && !m_classes.isEmpty(); }

    // A load that a newer one overtook leaves the state to the newer one. A failure keeps the old
    // list and sets the error.
    QCoro::Task<> loadClasses();
    // Each write answers true on success (after reloading the list), false after a failure whose
    // text is then in error().
    QCoro::Task<bool> createClass(ClassModel classModel);
    QCoro::Task<bool> updateClass(QString classId, QJsonObject data);
    QCoro::Task<bool> deleteClass(QString classId);

private:
    std::unique_ptr<AdminService> m_service;
    QList<ClassModel> m_classes;
    bool m_isLoading = false;
    bool m_isLoaded = false;
    quint64 m_loadSerial = 0;
};
