#pragma once
// The summary under "Ringkasan" on the homes of the foundation, the boarding head and student
// affairs: up to seven school-wide figures as tappable tiles, chosen and ordered by the role it is
// given. Every figure is an exact count asked of the backend (no rows travel, so no figure stops
// at a reply cap): students, permissions that departed this month, misconduct records dated this
// month, Quran readings and prayer attendance rows of today, tahfidz marks and this month's
// absence rows. It loads once when made and again only on "Coba lagi"; while loading it shows a
// progress ring, after a failure "Gagal memuat ringkasan" (never earlier figures), and a result
// that a newer load overtook or that comes after the block is gone is dropped. A tile opens its
// route above the dashboard; a tile whose screen is not built yet is dimmed.
#include "widgets/summary_block.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

class ReportingService;

class ReportingInfographic : public SummaryBlock {
    Q_OBJECT
public:
    // The figures by key: "students", "permissions", "misconduct", "prayer", "readings",
    // "tahfidz", "absences".
    struct Counts {
        qint64 students = 0;
        qint64 permissions = 0;
        qint64 misconduct = 0;
        qint64 readings = 0;
        qint64 tahfidz = 0;
        qint64 prayer = 0;
        qint64 absences = 0;
    };

    explicit ReportingInfographic(const QString& role, QWidget* parent = nullptr);
    ~ReportingInfographic() override;

    // The labels of the tiles `role` shows, in order.
    static QStringList tileLabels(const QString& role);

    // The seven exact counts of `today` (its day and its month), read side by side.
    static QCoro::Task<Counts> readCounts(ReportingService service, QDate today);

    const Counts& counts() const { return m_counts; }
    int columns() const { return m_columns; }

    QCoro::Task<> _load();

protected:
    void resizeEvent(QResizeEvent* event) override;

    QWidget* buildLoaded() override;
    void reload() override;

private:
    QString m_role;
    Counts m_counts;
    int m_columns = 2;
};
