#pragma once
// The report-card document: one right-to-left A4 page (595 × 842 points) per assembled report card,
// every box at absolute coordinates on a fixed page, its subject rows stretched or shrunk to fill the
// page (a row never lower than its subject name's lines at the size they are set) and the whole
// content scaled about the middle of the top edge (never below 35 %) when even the smallest rows do
// not fit, so that the scaled content ends inside the page. Texts reach the PDF writer in logical order with their own
// paragraph direction; the writer shapes the Arabic, wraps and orders each line, so the text stays searchable.
// Measurement uses the writer's own layout with the same bundled font files (Amiri for every text,
// Liberation Sans, metric-compatible with Arial, for the Latin letterhead lines).
//
// It names no file and shows nothing: the screens hand the bytes to the four-action dialog.
#include "models/institution_profile.h"
#include "models/rapor_data.h"
#include "pdf/document.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class RaporPdfRenderer {
public:
    // One page; fails, logging "RaporPdfRenderer.renderPdf error: ", when the fonts or the page fail.
    static QCoro::Task<QByteArray> renderPdf(RaporData data, std::optional<QByteArray> logo);
    // One page per report card in the list's order ("RaporPdfRenderer.renderCombinedPdf error: ").
    static QCoro::Task<QByteArray> renderCombinedPdf(QList<RaporData> list, std::optional<QByteArray> logo);

    // The font assets the page needs, read once per process; a failed read fails that rendering
    // and is tried again by the next one.
    static QStringList& fontAssets();

    // ---- the steps, open to the tests ----------------------------------------------------------------
    static void _ensureFonts();
    static pdf::Document _vectorPdf(const QList<RaporData>& list, const std::optional<QByteArray>& logo);
    static std::optional<QByteArray> _logoPng(const std::optional<QByteArray>& bytes);

    // Row metrics for n subject lines.
    static qreal _rowH(int n);
    static qreal _rowFont(int n);
    static qreal _rowScale(int n);
    static int _rowsPerTable(int n);
    // `logoWidth` is the width the letterhead's logo is drawn at (0: as wide as it is high, the
    // placeholder's); the letterhead's lines are measured in the room it leaves.
    static qreal _measure(const RaporData& data, qreal logoWidth = 0);
    static qreal _rowHFit(const RaporData& data, qreal logoWidth = 0);
    // The height of each of the r body rows: the fitted row height, or more where the row's
    // subject name on either table needs more at the row font.
    static QList<qreal> _rowHeights(const RaporData& data, qreal logoWidth = 0);
    static qreal _pageScale(const RaporData& data, qreal logoWidth = 0);

    // Letterhead and identity.
    static qreal _kopTextHeight(const std::optional<InstitutionProfile>& profile);
    static qreal _kokLogoH(const std::optional<InstitutionProfile>& profile);
    static qreal _kopHeight(const std::optional<InstitutionProfile>& profile, qreal logoWidth = 0);
    // The width the letterhead's lines are set in: from the content's left edge to 10 before the logo.
    static qreal _kopTextW(const std::optional<InstitutionProfile>& profile, qreal logoWidth = 0);
    static qreal _logoWidth(const std::optional<QByteArray>& png, qreal logoHeight);
    static qreal _identityH(const RaporData& data);
    static qreal _nameSize(const QString& name);
    static qreal _formValueW(qreal width);
    static bool _isFemale(const StudentModel& student);

    // Lower half.
    static qreal _bottomH(const RaporData& data);
    static qreal _activitiesTableH(const RaporData& data);
    static QList<std::pair<QString, QString>> _activityEntries(const RaporData& data);
    static qreal _activityRowH(const QString& name);
    static QString _noteText(const RaporData& data);
    static qreal _noteBodyH(const QString& note);
    static qreal _noteFontSize(const QString& note);
    static QString _keputusanText(const RaporData& data);
    static QDate _titimangsa(const RaporData& data);
    static QString _dateLine(const RaporData& data);
};
