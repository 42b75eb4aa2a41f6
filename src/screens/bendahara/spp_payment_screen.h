#pragma once
// "/bendahara/spp-payment": the treasurer's checklist of one class and one fee month of the
// current academic year, on the fee sheet's loads, saves and cancellations: one row per student
// with the net monthly fee and a tick. A locked row is undone only through the cancellation
// dialog. Changing the month saves pending ticks silently (no dialog, no posting); a failed silent
// save keeps the month and its ticks.
#include "screens/bendahara/fee_sheet.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QLabel;
class QVBoxLayout;
namespace toolkit {
class Button;
class CheckBox;
class IconButton;
} // namespace toolkit

class BendaharaSppPaymentScreen : public FeeSheet {
    Q_OBJECT
public:
    explicit BendaharaSppPaymentScreen(QWidget* parent = nullptr);
    ~BendaharaSppPaymentScreen() override;

    int month() const { return m_month; }
    // The net monthly fee of a student: the fee rule less the current scholarship, not rounded.
    double priceFor(const StudentModel& student) const { return netMonthlyFee(student); }

    QCoro::Task<> _goToMonth(int month);
    QCoro::Task<> _save(bool silent = false);
    QCoro::Task<> _cancelPayment(QString studentId);

private:
    struct Row {
        QString studentId;
        QLabel* name = nullptr;
        QLabel* lock = nullptr;
        toolkit::CheckBox* tick = nullptr;
    };

    double feeOf(const StudentModel& student) const override { return priceFor(student); }
    QString savedText(int count, bool posted) const override;
    void render() override;
    void buildRows() override;
    void updateRows() override;
    void toggle(const QString& studentId);
    void toggleAll();
    void updateSummary();

    int m_month = 1;

    toolkit::IconButton* m_previous = nullptr;
    toolkit::IconButton* m_next = nullptr;
    QLabel* m_monthLabel = nullptr;
    QLabel* m_heading = nullptr;
    toolkit::Button* m_allButton = nullptr;
    QVBoxLayout* m_rowsBox = nullptr;
    QList<Row> m_rows;
    QLabel* m_countLabel = nullptr;
    QLabel* m_totalLabel = nullptr;
};
