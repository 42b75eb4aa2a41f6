#include "providers/cash_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "services/wali_kelas_service.h"

#include "supabase/supabase_client.h"

#include <QPointer>
#include <exception>

CashProvider::CashProvider(QObject* parent)
    : FailureKeepingNotifier(parent)
    , m_service(std::make_unique<WaliKelasService>(supabase::SupabaseClient::instance()))
{
}

CashProvider::~CashProvider() = default;

QCoro::Task<> CashProvider::loadCash(QString classId)
{
    QPointer<CashProvider> self(this);
    const quint64 serial = ++m_loadSerial;
    m_isLoading = true;
    m_failure.reset();
    notifyListeners();
    try {
        WaliKelasService service = *m_service;
        QList<ClassCashModel> entries = co_await service.getCashTransactions(classId);
        if (!self || serial != m_loadSerial)
            co_return;
        qint64 in = 0;
        qint64 out = 0;
        for (const ClassCashModel& entry : entries) {
            if (entry.isPemasukan())
                in += entry.amount;
            else if (entry.isPengeluaran())
                out += entry.amount;
        }
        m_transactions = entries;
        m_totalPemasukan = in;
        m_totalPengeluaran = out;
    } catch (const std::exception& e) {
        if (!self || serial != m_loadSerial)
            co_return;
        m_failure = keptFailure(e);
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<bool> CashProvider::createTransaction(ClassCashModel entry)
{
    co_return co_await runWrite<WaliKelasService>(
        *m_service, [entry](WaliKelasService& service) { return service.createCashTransaction(entry); },
        [this, entry] { return loadCash(entry.classId); });
}

QCoro::Task<bool> CashProvider::updateTransaction(QString id, QJsonObject changes)
{
    co_return co_await runWrite<WaliKelasService>(
        *m_service, [id, changes](WaliKelasService& service) { return service.updateCashTransaction(id, changes); });
}

QCoro::Task<bool> CashProvider::deleteTransaction(QString id)
{
    co_return co_await runWrite<WaliKelasService>(
        *m_service, [id](WaliKelasService& service) { return service.deleteCashTransaction(id); });
}
