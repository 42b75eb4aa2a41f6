#pragma once
// "/reporting/siswa-bermasalah", "/kepala-madrasah/siswa-bermasalah", "/kurikulum/siswa-bermasalah"
// (every student) and, given a class, that class's students: one line per student with an
// achievement or misconduct record or an individual or group counselling service, with the counts
// of both kinds of record, the latest counselling, the strongest warning and the texts of the three
// stages. It reads the newest 500 records and 300 services side by side after the first frame and
// when the page is pulled down, one load at a time (a pull during a load reloads once after it). A
// failed load is an error notice over the lines of the lists read before; before any was read,
// its reason with "Coba Lagi".
#include "models/bk_layanan_model.h"
#include "models/student_record_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FrameStates;
class LoadCycle;
class ScreenFrame;

class ReportingSiswaBermasalahScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    static QStringList headers();
    // The table's lines, by lower-cased name.
    static QList<QStringList> tableRows(const QList<StudentRecordModel>& records,
                                        const QList<BkLayananModel>& services);

    explicit ReportingSiswaBermasalahScreen(std::optional<QString> classId = std::nullopt, QWidget* parent = nullptr);
    ~ReportingSiswaBermasalahScreen() override;

    bool isLoading() const;
    QList<QStringList> shownRows() const { return tableRows(m_records, m_services); }

    QCoro::Task<> _load();

private:
    void render();

    std::optional<QString> m_classId;
    bool m_loaded = false; // a load has succeeded
    QList<StudentRecordModel> m_records;
    QList<BkLayananModel> m_services;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
};
