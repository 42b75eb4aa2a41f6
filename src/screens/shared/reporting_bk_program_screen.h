#pragma once
// "/reporting/bk-program" (every class) and, given a class, that class alone: the counsellors'
// programme mapping grouped into its three categories (interests, study plans, career plans), one
// card per class programme with a preview line per student, exported as "pemetaan_program_bk.pdf"
// through the four-action dialog. It reads after the first frame and when pulled down, one load at
// a time (a pull during a load reloads once after it); a failed load is an error notice over the
// programmes read before, and before any was read its reason with "Coba Lagi". The export reads
// the programmes again first.
#include "models/bk_layanan_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class FrameStates;
class LoadCycle;
class ScreenFrame;

namespace toolkit {
class IconButton;
}

class ReportingBkProgramScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // One student's line under a programme of category `kategori`.
    static QString _preview(const BkProgramSiswaModel& entry, const QString& kategori);

    explicit ReportingBkProgramScreen(std::optional<QString> classId = std::nullopt, QWidget* parent = nullptr);
    ~ReportingBkProgramScreen() override;

    bool isLoading() const;
    bool isExporting() const { return m_exporting; }
    const QList<BkProgramModel>& programs() const { return m_programs; }

    QCoro::Task<> _load();
    QCoro::Task<> _export();

private:
    QCoro::Task<QList<BkProgramModel>> readPrograms() const;
    void render();

    std::optional<QString> m_classId;
    bool m_loaded = false; // a load has succeeded
    bool m_exporting = false;
    QList<BkProgramModel> m_programs;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
    toolkit::IconButton* m_exportButton = nullptr;
};
