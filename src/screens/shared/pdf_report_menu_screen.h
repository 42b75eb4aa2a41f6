#pragma once
// "Cetak Laporan PDF", the report menu that the homeroom teacher ("/wali-kelas/pdf-report") and
// the boarding supervisor ("/musrif/pdf-report") open: one card per report of the role's scope
// (the teacher's class, the supervisor's rooms), or the role's page for an empty scope (no class,
// no rooms). What a card does (which report, which dialog, which file) is the role's. One load
// cycle reads the scope: after the first frame, on the retry and on the role's change feed, a
// request during a load running once more after it; a failed first load shows its reason
// ("Gagal memuat: ") with "Coba Lagi" instead of the empty page, a failed reload is a notice over
// the menu. While a report is made and handled a dimmed layer with its step takes every tap and a
// card does nothing.
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class BusyLayer;
class LoadCycle;
class PageStates;
class ScreenFrame;

class PdfReportMenuScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // One card of the menu; `kind` is what open() gets (and the card's "kind" property).
    struct Report {
        QString kind;
        toolkit::Icon icon;
        QColor colour;
        QString title;
        QString subtitle;
    };
    struct Scope {
        QString objectName;
        QList<Report> reports;
        // The page shown when the scope is empty (the screen takes it over).
        QWidget* none;
    };

    ~PdfReportMenuScreen() override;

    // Whether a load runs or the first has not ended yet.
    bool isLoading() const;
    bool isBusy() const { return m_busy; }

protected:
    PdfReportMenuScreen(Scope scope, QWidget* parent);

    // Reads the role's scope: whether it holds anything to report on.
    virtual QCoro::Task<bool> readScope() = 0;
    // The card `kind` was tapped while no report is under way.
    virtual void open(const QString& kind) = 0;

    // The dimmed layer with `step` over the menu, or none.
    void setBusy(bool busy, const QString& step = {});
    LoadCycle* loads() const { return m_loads; }

private:
    QCoro::Task<> _load();
    void render();

    bool m_hasScope = false;
    bool m_busy = false;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the menu's load cycle
    PageStates* m_page;
    BusyLayer* m_busyLayer;
    LoadCycle* m_loads;
};
