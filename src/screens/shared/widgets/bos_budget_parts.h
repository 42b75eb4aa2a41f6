#pragma once
// What the headmaster's and the administrator's budget screens share: the level badge, the budget
// card of their lists, the budget header box (level, title, headmaster, the three amounts and the
// spending bar) and the budget form ("Tambah Anggaran BOS" / "Edit Anggaran BOS") with its check
// and the values it gives.
#include "models/bos_models.h"
#include "services/bos_service.h"
#include "toolkit/widgets/text_style.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class CardList;
class LoadCycle;
class QHBoxLayout;
class QLabel;
class QLayout;
class QMargins;
class QVBoxLayout;
class QScrollArea;
class QWidget;
struct ScreenFrame;
namespace toolkit {
class LoadCounter;
class Card;
class Scaffold;
class TextField;
} // namespace toolkit

// An amount field with "Rp " before it, for the number keyboard.
QWidget* bosRupiahRow(toolkit::TextField* field);

// A vertical scroller without a frame whose content takes its width (no horizontal bar).
QScrollArea* bosScroll(const QString& objectName = QString());
// A label in `style`, made bold (or `weight`).
QLabel* bosBold(const QString& text, toolkit::TextStyle style, const QString& objectName = QString(), int weight = 700);
// A tap handler that starts `flow` while `screen` is still open.
std::function<void()> bosStart(QWidget* screen, std::function<QCoro::Task<>()> flow);

// The frame of a budget screen (its title bar without the refresh action, the drawer, the loading
// indicator first in `frame`'s stack) and the cycle of its lists' load, which runs after the first
// frame: a newer load overtakes it, and a failure is the notice "Gagal: " and its text, after
// which `loading` goes false and `render` draws what the screen holds. The cycle belongs to
// `screen`.
LoadCycle* bosScreenFrame(toolkit::Scaffold* screen, const QString& title, ScreenFrame* frame, bool* loading,
                          std::function<QCoro::Task<>()> load, std::function<void()> render);

// Reads the plan lines of budget `anggaranId` into `lines` (the screen's own), for the budget open
// in `selected`: true when they arrived while the screen is there, no newer read of `loads` began
// and that budget is still the one open; lines of a budget no longer open are dropped, so they never
// show (nor are edited) under another. A failure of the newest read is the notice "Gagal load
// rencana: " and its text.
QCoro::Task<bool> bosLoadRencana(QWidget* screen, toolkit::LoadCounter& loads,
                                 const std::optional<BosAnggaranModel>& selected, QList<BosRencanaModel>& lines,
                                 BosService service, QString anggaranId);

// A disc in the level's colour with the level text (or `text`) in white bold.
QWidget* bosLevelBadge(const QString& tingkat, int diameter, const QString& text = QString());
// "MTs - Tahap 1 (2025)".
QString bosBudgetTitle(const BosAnggaranModel& anggaran);

struct BosBudgetCard {
    // The screen the card's actions belong to: they run only while it is open.
    QWidget* screen = nullptr;
    const BosAnggaranModel& anggaran;
    // Runs over lines where the card is narrower than it.
    QString subtitle;
    // A tap and "Lihat Rencana" open the budget; "Edit" and "Hapus" start their flows.
    std::function<void()> open;
    std::function<QCoro::Task<>()> edit;
    std::function<QCoro::Task<>()> remove;
};
// "budgetCard": the level badge, the title, the subtitle and the menu "Lihat Rencana", "Edit",
// "Hapus".
QWidget* bosBudgetCard(const BosBudgetCard& card);

// The two views of a budget screen, added to `frame`'s stack after its loading indicator: the list
// view (what the screen put in `column` of `listView`, then the budget cards, `emptyText` when there
// are none) and the scrolled page of the open budget, named `detailName`.
std::pair<CardList*, QScrollArea*> bosBudgetViews(const ScreenFrame& frame, QWidget* listView, QVBoxLayout* column,
                                                  const QString& emptyText, const QString& detailName);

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
struct BosChoiceCards {
    // Each card's object name; the number of cards.
    QString cardName;
    int count = 0;
    int left = 12, right = 12, vertical = 8;
    // Lays out card `i` (its properties and its row); a tap on it runs `chosen(i)`.
    std::function<void(int, toolkit::Card*, QHBoxLayout*)> fill;
    std::function<void(int)> chosen;
};
// The scrolling column of tappable cards the choice dialogs offer their records in; `cards` gets
// the cards in order when asked for.
QScrollArea* bosChoiceCards(const BosChoiceCards& setup, QList<toolkit::Card*>* cards = nullptr);
// Names `card` and makes it flush with its list's sides; the column inside it has `margins` and
// `spacing`.
QVBoxLayout* bosCardColumn(toolkit::Card* card, const QString& name, const QMargins& margins, int spacing);
// Tints the chosen card (none: -1) and leaves the others plain.
void bosTintChosen(const QList<toolkit::Card*>& cards, int chosen);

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
