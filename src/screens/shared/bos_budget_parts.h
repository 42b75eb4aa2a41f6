#pragma once
// What the headmaster's and the administrator's budget screens share: the screen they stand on
// (at the end), the level badge, the budget card of their lists, the budget header box (level,
// title, headmaster, the three amounts and the spending bar), the budget form ("Tambah Anggaran
// BOS" / "Edit Anggaran BOS") with its check and the values it gives, and the export of a workbook.
#include "models/bos_models.h"
#include "services/bos_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_style.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CardList;
class LoadCycle;
class PageStates;
class QStackedLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QMargins;
class QVBoxLayout;
class QScrollArea;
class QWidget;
class ScreenFrame;
namespace toolkit {
class Card;
class FloatingActionButton;
class IconButton;
class TextField;
} // namespace toolkit

// The amount field `field` with "Rp " inside it before the amount, for the number keyboard.
QWidget* bosRupiahRow(toolkit::TextField* field);

// A vertical scroller without a frame whose content takes its width (no horizontal bar).
QScrollArea* bosScroll(const QString& objectName = QString());
// The column of `scroll`'s page, without margins and `spacing` apart; with `fitWidth` the page is
// as wide as the view, so the cards fit their texts to it. The caller adds the rows and the stretch.
QVBoxLayout* bosScrollColumn(QScrollArea* scroll, int spacing, bool fitWidth = false);
// A label in `style`, made bold (or `weight`).
QLabel* bosBold(const QString& text, toolkit::TextStyle style, const QString& objectName = QString(), int weight = 700);
// A tap handler that starts `flow` while `screen` is still open.
std::function<void()> bosStart(QWidget* screen, std::function<QCoro::Task<>()> flow);

// The screen frame of a BOS screen (its title bar without the refresh action, the drawer, and
// `views`, the screen's page, as the content of `*page`) with the cycle of its lists' load
// (loads()), which runs after the first frame: the loading indicator shows until the screen's load
// shows the content; a newer load overtakes an older one; a failure is the notice "Gagal: " and
// its text, after which `render` draws what the screen holds, or, with nothing loaded yet, the
// failure's reason with "Coba Lagi". The screen holds the frame.
std::unique_ptr<ScreenFrame> bosScreenFrame(toolkit::Scaffold* screen, const QString& title, QWidget* views,
                                            PageStates** page, std::function<QCoro::Task<>()> load,
                                            std::function<void()> render);

// "2025-03-07T14-05-09.123": the local moment with every ":" made "-", for the names of exported
// files.
QString bosFileStamp();

// The bytes of a workbook (xlsx, xls) the user picks for `screen`: as the picker read them, else
// read from its path. Empty when the user cancelled or the screen closed meanwhile, and empty
// after the notice "Gagal membaca file" when the file gave no bytes.
QCoro::Task<QByteArray> bosPickWorkbook(QWidget* screen);

// The workbook that `build` gives, written to the documents folder as `fileName` and opened: the
// notice "File tersimpan: " and its path, or "Gagal export Excel: " and the failure's text.
QCoro::Task<> bosExportWorkbook(QWidget* screen, std::function<QByteArray()> build, QString fileName);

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

// A new budget of the form's values, whose remainder is its whole amount.
BosAnggaranModel bosNewBudget(const BosBudgetFormValues& values);

// Shows the form, which runs `write` with its values while it is open: a blank stage or amount is
// the notice "Tahap dan Nominal wajib diisi" and a refused write the notice "Gagal: " and its text,
// each with the form kept open over what was typed. True once the write succeeded (false when the
// form was cancelled or `context` has gone).
QCoro::Task<bool> showBosBudgetForm(QWidget* context, BosBudgetFormSetup setup,
                                    std::function<QCoro::Task<>(BosBudgetFormValues)> write);

// The base of the administrator's and the headmaster's budget screens: the list of budgets
// (the screen's filters over the budget cards) and the page of the open budget, its header box
// with the three amounts and what the screen shows of its plan lines. The lists load in one cycle
// after the first frame (a newer load overtakes an older one, a failure is the notice "Gagal: ");
// opening a budget reads its lines apart, and going back to the list drops a read still under way.
// Writes run with the writing controls off.
class BosBudgetScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    ~BosBudgetScreen() override;

    bool isLoading() const;
    bool isBusy() const { return m_busy; }
    const QList<BosAnggaranModel>& anggaranList() const { return m_anggaran; }
    const std::optional<BosAnggaranModel>& selected() const { return m_selected; }
    const QList<BosRencanaModel>& rencana() const { return m_rencana; }

    virtual QCoro::Task<> _load() = 0;
    QCoro::Task<> _loadRencana(QString anggaranId);
    // Opens the budget and reads its lines.
    void _selectAnggaran(const BosAnggaranModel& anggaran);
    void _backToList();
    virtual QCoro::Task<> _editAnggaran(BosAnggaranModel anggaran) = 0;
    virtual QCoro::Task<> _deleteAnggaran(BosAnggaranModel anggaran) = 0;

protected:
    // The title bar titled `title` with the drawer, the loading indicator and the load cycle.
    BosBudgetScreen(QWidget* parent, const QString& title);

    // The title bar's "Kembali ke daftar" (shown while a budget is open) and the floating
    // "Tambah Anggaran BOS", whose tap runs `add`; after the screen's own actions.
    void addBudgetActions(std::function<void()> add);
    // The column of the list view, for the screen's filters above the budget cards.
    QVBoxLayout* listColumn() const { return m_listColumn; }
    // The budget cards (`emptyText` when none) under the filters, and the scrolled page of the
    // open budget, named `detailName`; after the filters.
    void addBudgetViews(const QString& emptyText, const QString& detailName);

    // The actions, then the loading indicator, the open budget's page or the list.
    void render();
    // The screen's own part of render: the actions that depend on whether a budget is open.
    virtual void renderActions(bool detail) = 0;
    // The filters, drawn from what is loaded.
    virtual void renderFilters() = 0;
    // The budgets that pass the filters.
    virtual QList<BosAnggaranModel> shownAnggaran() const = 0;
    // The second line of a budget's card.
    virtual QString cardSubtitle(const BosAnggaranModel& anggaran) const = 0;
    // Fills the open budget's page, drawn anew on every render.
    virtual void fillDetail(QVBoxLayout* column) = 0;
    // The plan's heading on the open budget's page: an icon and `title` in bold ("planHeading"),
    // then `after` when given.
    void addPlanHeading(QVBoxLayout* column, const QString& title, toolkit::TextStyle style,
                        QWidget* after = nullptr) const;
    // `text` in grey, centred under a gap, for a plan without lines ("emptyPlanText").
    void addEmptyPlan(QVBoxLayout* column, const QString& text) const;

    // Whether the budget `anggaranId` is the one open.
    bool isOpen(const QString& anggaranId) const;
    // What the open budget's lines add up to.
    double spent() const;
    void setBusy(bool busy);
    // `steps` with the writing controls off; a failure is the notice "Gagal: " and its text.
    QCoro::Task<> busyChange(std::function<QCoro::Task<>()> steps);

    BosService m_service;
    bool m_busy = false;
    QList<BosAnggaranModel> m_anggaran;
    std::optional<BosAnggaranModel> m_selected;
    QList<BosRencanaModel> m_rencana;

    // The lists' load: a newer one overtakes it, a failure is the notice "Gagal: " (before
    // anything was loaded, the page's error with "Coba Lagi"). The screen's load shows the page.
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the lists' load cycle
    LoadCycle* m_loads = nullptr;         // the frame's
    PageStates* m_page = nullptr;
    toolkit::IconButton* m_backAction = nullptr;
    toolkit::FloatingActionButton* m_addButton = nullptr;

private:
    void renderDetail();

    toolkit::LoadCounter m_planLoads;
    QStackedLayout* m_views = nullptr;
    QWidget* m_listView = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    CardList* m_list = nullptr;
    QScrollArea* m_detailView = nullptr;
};
