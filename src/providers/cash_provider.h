#pragma once
// The class cash book of one class at a time: its entries, the income and spending totals and the
// balance, with the writes of entries. Registered at the root; created on the first lookup. It
// keeps no class id: each operation takes the class it works on. A load that a newer one overtook
// leaves the state to the newer one, so a late answer for one class never shows under another.
// Failures are not thrown: their text is kept in error() (a write answers false).
#include "helpers/app_exception.h"
#include "providers/failure_keeping_notifier.h"

#include "models/class_cash_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class WaliKelasService;

class CashProvider : public FailureKeepingNotifier {
    Q_OBJECT
public:
    explicit CashProvider(QObject* parent = nullptr);
    ~CashProvider() override;

    // In the order the query gives them: newest date first, then latest created.
    const QList<ClassCashModel>& transactions() const { return m_transactions; }
    bool isLoading() const { return m_isLoading; }
    qint64 totalPemasukan() const { return m_totalPemasukan; }
    qint64 totalPengeluaran() const { return m_totalPengeluaran; }
    qint64 saldo() const { return m_totalPemasukan - m_totalPengeluaran; }

    QCoro::Task<> loadCash(QString classId);
    // Inserts the entry and reloads its class; false after a failed insert.
    QCoro::Task<bool> createTransaction(ClassCashModel entry);
    // The caller reloads. An id that reaches no row (a refusal answers with none) is a failure.
    QCoro::Task<bool> updateTransaction(QString id, QJsonObject changes);
    QCoro::Task<bool> deleteTransaction(QString id);

private:
    std::unique_ptr<WaliKelasService> m_service;
    QList<ClassCashModel> m_transactions;
    bool m_isLoading = false;
    qint64 m_totalPemasukan = 0;
    qint64 m_totalPengeluaran = 0;
    quint64 m_loadSerial = 0;
};
