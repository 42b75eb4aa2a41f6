#pragma once
// The administrative office's summary under "Ringkasan": a banner, the totals of students and of
// class asset units (each a tile into its screen), and a table per class of students, asset units
// and units per asset name, with a "TOTAL" row. It reads the students and then the class assets
// once when made and again only on "Coba lagi"; rows are grouped by class name ("Tanpa Kelas" for
// none) and asset names by their exact text, both in plain character order. While loading it
// shows a progress ring; after a failure "Gagal memuat ringkasan" and never earlier figures.
#include "models/class_asset_model.h"
#include "models/student_model.h"
#include "widgets/summary_block.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TataUsahaInfographic : public SummaryBlock {
    Q_OBJECT
public:
    struct ClassRow {
        QString className;
        int students = 0;
        int totalUnits = 0;
        QMap<QString, int> unitsByAsset;
    };
    struct Summary {
        int totalStudents = 0;
        int totalUnits = 0;
        QStringList assetNames; // sorted
        QMap<QString, int> unitsByAsset;
        QList<ClassRow> rows; // by class name
    };
    static Summary summarize(const QList<StudentModel>& students, const QList<ClassAssetModel>& assets);
    // The table's header and rows as shown, "TOTAL" last.
    static QStringList tableHeaders(const Summary& summary);
    static QList<QStringList> tableRows(const Summary& summary);

    explicit TataUsahaInfographic(QWidget* parent = nullptr);
    ~TataUsahaInfographic() override;

    const Summary& summary() const { return m_summary; }

    QCoro::Task<> _load();

protected:
    QWidget* buildLoaded() override;
    void reload() override;

private:
    Summary m_summary;
};
