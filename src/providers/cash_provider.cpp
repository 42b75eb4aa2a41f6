#include "providers/cash_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "services/wali_kelas_service.h"

#include "supabase/supabase_client.h"

#include <QPointer>
#include <exception>

CashProvider::CashProvider(QObject* parent)
    : toolkit::ChangeNotifier(parent)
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

QCoro::Task<bool> CashProvider::runWrite(std::function<QCoro::Task<>(WaliKelasService&)> call)
{
    QPointer<CashProvider> self(this);
    WaliKelasService service = *m_service;
    try {
        co_await call(service);
    } catch (const std::exception& e) {
        if (!self)
            co_return false;
        m_failure = keptFailure(e);
        notifyListeners();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> CashProvider::createTransaction(ClassCashModel entry)
{
    QPointer<CashProvider> self(this);
    const bool written =
        co_await runWrite([entry](WaliKelasService& service) { return service.createCashTransaction(entry); });
    if (!written || !self)
        co_return written;
    co_await loadCash(entry.classId);
    co_return true;
}

QCoro::Task<bool> CashProvider::updateTransaction(QString id, QJsonObject changes)
{
    co_return co_await runWrite(
        [id, changes](WaliKelasService& service) { return service.updateCashTransaction(id, changes); });
}

QCoro::Task<bool> CashProvider::deleteTransaction(QString id)
{
    co_return co_await runWrite([id](WaliKelasService& service) { return service.deleteCashTransaction(id); });
}
