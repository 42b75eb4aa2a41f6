#pragma once
// What the headmaster's and the administrator's budget screens share: the level badge, the budget
// header box (level, title, headmaster, the three amounts and the spending bar) and the budget form
// ("Tambah Anggaran BOS" / "Edit Anggaran BOS") with its check and the values it gives.
#include "models/bos_models.h"
#include "services/bos_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class QWidget;
namespace toolkit {
class TextField;
}

// An amount field with "Rp " before it, for the number keyboard.
QWidget* bosRupiahRow(toolkit::TextField* field);

// A disc in the level's colour with the level text (or `text`) in white bold.
QWidget* bosLevelBadge(const QString& tingkat, int diameter, const QString& text = QString());
// "MTs - Tahap 1 (2025)".
QString bosBudgetTitle(const BosAnggaranModel& anggaran);

struct BosBudgetHeader {
    const BosAnggaranModel& anggaran;
    double spent = 0;
    // "Kepala Madrasah: " and the name, when known and asked for.
    bool showHeadmaster = false;
    // The spending bar under the amounts: green while something remains, red below 0.
    bool showProgress = false;
};
// The box tinted in the level colour at 10 %, bordered in it: badge and title, the headmaster,
// then "Anggaran", "Direalisasi" and "Sisa" (the nominal minus `spent`).
QWidget* bosBudgetHeaderBox(const BosBudgetHeader& header, QWidget* below = nullptr);
// A caption small in grey over its value in bold.
QWidget* bosInfoBox(const QString& caption, const QString& value, const QString& objectName);

struct BosBudgetFormSetup {
    std::optional<BosAnggaranModel> existing;
    // The stage field's label when editing ("Tahap" on the headmaster's form).
    QString editStageLabel = QStringLiteral("Tahap (contoh: Tahap 1, Tahap 2)");
    // The year a text that is no whole number gives.
    int fallbackYear = 0;
    // The administrator's form offers "Kepala Madrasah Penerima".
    bool chooseHeadmaster = false;
    QList<BosKepalaMadrasah> headmasters;
};

struct BosBudgetFormValues {
    QString tingkat;
    int tahun = 0;
    QString tahap;
    double nominal = 0;
    std::optional<QString> kepalaMadrasahId;
};

// Shows the form; none when it is cancelled, and none after the notice "Tahap dan Nominal wajib
// diisi" when the stage or the amount is blank.
QCoro::Task<std::optional<BosBudgetFormValues>> showBosBudgetForm(QWidget* context, BosBudgetFormSetup setup);
