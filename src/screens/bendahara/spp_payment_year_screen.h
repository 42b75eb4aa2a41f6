#pragma once
// "/bendahara/spp-payment-year": the treasurer's grid of one class's students against the twelve
// fee months of the current academic year, on the fee sheet's loads, saves and cancellations. A
// locked month is undone only through the cancellation dialog (a reason asked); a failed save also
// shows its text in "Error Simpan SPP". Due months are judged against the clock when the screen
// was created.
#include "screens/bendahara/fee_sheet.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

class QLabel;
class ZoomableScrollView;
namespace toolkit {
class Button;
class CheckBox;
class IconButton;
} // namespace toolkit

class BendaharaSppPaymentYearScreen : public FeeSheet {
    Q_OBJECT
public:
    explicit BendaharaSppPaymentYearScreen(QWidget* parent = nullptr);
    ~BendaharaSppPaymentYearScreen() override;

    // The net monthly fee rounded to whole rupiah: what every ticked month is worth.
    double netFee(const StudentModel& student) const;
    bool isDue(int month) const;
    int paidCount(const QString& studentId) const;
    int studentsInArrears() const;
    int fullYearPaidCount() const;
    int semesterPaidCount() const;
    double totalReceived() const;

    void toggleMonth(const QString& studentId, int month, bool value);
    void bulkCheck(int months);
    QCoro::Task<> _save();
    QCoro::Task<> _reverseMonth(QString studentId, int month);

private:
    struct Cell {
        QString studentId;
        int month = 0;
        toolkit::CheckBox* tick = nullptr;
        toolkit::IconButton* lock = nullptr;
    };
    struct Line {
        QString studentId;
        QLabel* badge = nullptr;
        QLabel* total = nullptr;
    };

    double feeOf(const StudentModel& student) const override { return netFee(student); }
    QString savedText(int count, bool posted) const override;
    void render() override;
    void buildRows() override;
    void updateRows() override;

    QDateTime m_reference;

    QWidget* m_summaryBox = nullptr;
    QLabel* m_semesterLabel = nullptr;
    QLabel* m_fullYearLabel = nullptr;
    QLabel* m_arrearsLabel = nullptr;
    ZoomableScrollView* m_zoom = nullptr;
    toolkit::CheckBox* m_freshSample = nullptr;
    QList<Cell> m_cells;
    QList<Line> m_lines;
    QLabel* m_countLabel = nullptr;
    QLabel* m_totalLabel = nullptr;
    toolkit::Button* m_cardSave = nullptr;
};
