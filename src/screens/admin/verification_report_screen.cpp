/*
 * Shows verification rows fetched through AdminService as a strip of counts and a list of cards,
 * optionally narrowed to one class. The class filter stores its choice in m_allClasses and
 * m_classId and starts _load directly, while the button reaches the same _load through the
 * LoadCycle. _load replaces m_rows and calls render, which rebuilds both the figures and the cards
 * from m_rows alone. The filter entries come from ClassProvider and are refilled apart from the
 * rows, so a change of classes does not touch the report.
 */
#include "screens/admin/verification_report_screen.h"
#include "widgets/badge.h"
#include "widgets/page_swap.h"

#include "config/theme.h"
#include "models/class_model.h"
#include "providers/class_provider.h"
#include "services/admin_service.h"
#include "widgets/card_list.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// A label of the report in a colour of its own (the state's, or the grey of small print).
QLabel* inColour(QLabel* label, const QColor& color)
{
    // palette() gives a const reference, so the colour is changed on a copy and set back; the
    // other colour roles stay as they were. Returning the label lets the call be nested inside
    // addWidget.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A rounded box filled with one colour, holding a layout of its own.
class Tinted : public QWidget {
public:
    Tinted(const QColor& fill, int radius) : m_fill(fill), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would draw a thin dark outline around the fill.
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor m_fill;
    int m_radius;
};

// The row's state: a circle in the state colour at alpha 30 with the state's icon.
class StateBadge : public QWidget {
public:
    StateBadge(toolkit::Icon icon, const QColor& iconColor, const QColor& background)
        : m_icon(icon)
        , m_iconColor(iconColor)
        , m_background(background)
    {
        setObjectName(QStringLiteral("stateBadge"));
        // The icon is painted rather than held in a child widget, so this property makes its name
        // readable from outside.
        setProperty("icon", icon.name());
        // The ellipse fills the whole rectangle, so it is a circle only while width and height are
        // equal.
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_background);
        p.drawEllipse(rect());
        // Nine pixels off each side of the 40 pixel badge leave a 22 pixel square for the icon,
        // centred in the circle.
        toolkit::paintIcon(&p, QRectF(rect()).adjusted(9, 9, -9, -9), m_icon, m_iconColor);
    }

private:
    toolkit::Icon m_icon;
    QColor m_iconColor;
    QColor m_background;
};

} // namespace

// Counts in one pass. The verified, complete and error counts are independent, so one row can add
// to all three and they need not sum to the total; only verified and notVerified do. Of 10 rows
// with 7 verified, notVerified is 3. An empty list gives zeros throughout.
VerificationReportScreen::Figures VerificationReportScreen::count(const QList<StudentVerificationModel>& rows)
{
    Figures figures;
    figures.total = int(rows.size());
    for (const StudentVerificationModel& row : rows) {
        figures.verified += row.isVerified ? 1 : 0;
        figures.complete += row.isComplete ? 1 : 0;
        figures.withErrors += row.hasErrors ? 1 : 0;
    }
    figures.notVerified = figures.total - figures.verified;
    return figures;
}

// Builds the widgets before anything that uses them: fillClassFilter needs m_filter, and render
// needs m_figures and m_list, so both are called near the end. The click handlers can name m_loads
// before it is set because they run only on a later user action.
VerificationReportScreen::VerificationReportScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<AdminService>())
{
    setObjectName(QStringLiteral("verificationReportScreen"));
    // F5 loads as "Muat" does, wherever the focus stands.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Laporan Verifikasi Siswa"),
                                                                   .refreshName = QString(),
                                                                   .refreshKey = true});

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);

    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(16, 0, 16, 0);
    filterRow->setSpacing(8);
    m_filter = new toolkit::DropDown(QStringLiteral("Filter Kelas"));
    m_filter->setObjectName(QStringLiteral("classFilter"));
    m_filter->setPrefixIcon(toolkit::Icon("filter_list"));
    connect(m_filter, &toolkit::DropDown::activated, this, [this](int index) {
        // The first entry was added without data, so its QVariant is invalid, and that is how
        // "Semua Kelas" is told from a class. Both members are set before _load, which reads them
        // as it starts.
        const QVariant id = m_filter->comboBox()->itemData(index);
        m_allClasses = !id.isValid();
        m_classId = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
        // The chosen class loads at once; a load still running for the class before is dropped.
        toolkit::fireAndForget(_load());
    });
    filterRow->addWidget(m_filter, 1);
    auto* load = new toolkit::OutlinedButton(QStringLiteral("Muat"));
    load->setObjectName(QStringLiteral("loadButton"));
    load->setMaterialIcon(toolkit::Icon("refresh"));
    connect(load, &QPushButton::clicked, this, &VerificationReportScreen::refresh);
    filterRow->addWidget(load, 0, Qt::AlignVCenter);
    column->addLayout(filterRow);

    m_figures = new QWidget;
    m_figures->setObjectName(QStringLiteral("figures"));
    // This layout stays for the life of the screen; render only empties and refills it.
    new QVBoxLayout(m_figures);
    m_figures->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_figures);

    m_emptyView = new DashboardEmptyState(toolkit::Icon("verified_user"), QStringLiteral("Belum ada data verifikasi"));
    m_emptyView->setObjectName(QStringLiteral("emptyReport"));
    m_list = new CardList(m_emptyView, QStringLiteral("reportList"));
    column->addWidget(m_list, 1);
    m_frame->setBody(body);
    setScrollTarget(m_list->scrollArea());

    // A failed load is a notice; the rows loaded before stay. Nothing loads before it is asked for.
    m_loads = m_frame->setLoads(
        m_list, [this] { return _load(); }, [this] { render(); }, false);
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal muat: "));

    // The filter follows the class state; the classes are asked for after the first frame.
    toolkit::watch<ClassProvider>(this, [this] { fillClassFilter(); });
    // Fills the box at once with the classes the provider already holds, or with "Semua Kelas"
    // alone when it has none.
    fillClassFilter();
    // The pointer turns null when the screen is destroyed, so a callback that comes later does not
    // start a load on its behalf.
    QPointer<VerificationReportScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(toolkit::read<ClassProvider>().loadClasses());
    });
    // m_rows is still empty here, so this first drawing hides the figures and gives the list zero
    // records.
    render();
}

// Defined here because the header only forward-declares AdminService and ScreenFrame, and
// unique_ptr needs the complete types to delete them.
VerificationReportScreen::~VerificationReportScreen() = default;

// Runs the _load callback given to setLoads, so the class chosen last is used again.
void VerificationReportScreen::refresh() { m_loads->reload(); }

bool VerificationReportScreen::isLoading() const { return m_loads->isLoading(); }

// Rebuilds the entries from the provider's classes and selects the current choice again. It
// changes only the box, not m_classId, m_allClasses or the loaded rows.
void VerificationReportScreen::fillClassFilter()
{
    const QList<ClassModel>& classes = toolkit::read<ClassProvider>().classes();
    QComboBox* box = m_filter->comboBox();
    // Only a user's choice (activated) loads, so refilling the entries starts nothing.
    box->clear();
    // Must stay first and without data: the activated handler reads missing data as the whole
    // school, and index 0 is selected below when no class is chosen.
    box->addItem(QStringLiteral("Semua Kelas"));
    // The class id travels as the entry's data; the activated handler reads it back and findData
    // searches for it, so the visible text can change freely.
    for (const ClassModel& c : classes)
        box->addItem(c.name + QStringLiteral(" (") + c.code + u')', c.id);
    // clear() dropped the selection. It is looked up by id rather than by its old position, since
    // the refilled list may hold the classes in another order.
    const int index = m_allClasses || !m_classId ? 0 : box->findData(*m_classId);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

QCoro::Task<> VerificationReportScreen::_load()
{
    // Taken as a local copy before the co_await, because the user can choose another class while
    // the request is pending. No value asks for all classes.
    const std::optional<QString> classId = m_allClasses ? std::nullopt : m_classId;
    // When read gives no value, m_rows and the drawn cards stay untouched. A successful answer
    // with zero rows is still a value, so it replaces the old rows and empties the screen.
    if (auto rows = co_await m_loads->read(m_service->getVerificationsReport(classId))) {
        m_rows = std::move(*rows);
        render();
    }
}

// Redraws everything from m_rows and can be called repeatedly, as it takes away the previous
// figures first.
void VerificationReportScreen::render()
{
    // The figures: shown when rows are loaded.
    QLayout* figuresLayout = m_figures->layout();
    // Without this each render would add another strip and divider below the earlier ones.
    clearLayoutLater(figuresLayout);
    m_figures->setVisible(!m_rows.isEmpty());
    if (!m_rows.isEmpty()) {
        const Figures f = count(m_rows);
        // Lets the chips scroll sideways on a narrow window instead of forcing the screen to be as
        // wide as all five.
        auto* strip = new QScrollArea;
        strip->setObjectName(QStringLiteral("figureStrip"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        strip->setWidgetResizable(true);
        auto* chips = new QWidget;
        auto* row = new QHBoxLayout(chips);
        row->setContentsMargins(16, 0, 16, 4);
        row->setSpacing(8);
        // One figure: the label, ": " and the value in the colour, on the colour at alpha 20.
        const auto figure = [row](const QString& caption, int value, const QColor& ink, const QString& name) {
            QWidget* chip = summaryChip({.caption = caption,
                                         .value = QString::number(value),
                                         .objectName = name,
                                         .valueName = QStringLiteral("statChipText"),
                                         .ink = ink,
                                         .order = SummaryChip::Order::OneLine,
                                         .valueStyle = toolkit::TextStyle::LabelMedium,
                                         .tinted = true,
                                         .groundAlpha = 20,
                                         .radius = 8,
                                         .padX = 10,
                                         .padY = 6})
                                .chip;
            chip->setProperty("color", ink);
            row->addWidget(chip);
        };
        figure(QStringLiteral("Total"), f.total, material::kBlue500, QStringLiteral("statTotal"));
        figure(QStringLiteral("Terverifikasi"), f.verified, material::kGreen500, QStringLiteral("statVerified"));
        figure(QStringLiteral("Lengkap"), f.complete, material::kTeal500, QStringLiteral("statComplete"));
        // A count of zero is nothing to act on and turns grey: with 10 of 10 verified this chip
        // reads 0 in grey, with 7 of 10 it reads 3 in orange. The error chip below follows the
        // same rule with red.
        figure(QStringLiteral("Belum Verif"), f.notVerified,
               f.notVerified == 0 ? material::kGrey500 : material::kOrange500, QStringLiteral("statNotVerified"));
        figure(QStringLiteral("Ada Masalah"), f.withErrors, f.withErrors == 0 ? material::kGrey500 : material::kRed500,
               QStringLiteral("statErrors"));
        row->addStretch(1);
        strip->setWidget(chips);
        // Measured after the last chip is added, as the size hint depends on them. The fixed
        // height keeps the scroll area from taking vertical space from the list.
        strip->setFixedHeight(chips->sizeHint().height() + 4);
        figuresLayout->addWidget(strip);
        auto* divider = new toolkit::Divider;
        divider->setColor(material::kGrey300);
        figuresLayout->addWidget(divider);
    }

    // The callback looks up the index in m_rows when a card is asked for, so replacing m_rows must
    // be followed by a render, as _load does with no suspension in between.
    m_list->setRecords(int(m_rows.size()), [this](int index) { return rowCard(m_rows.at(index)); });
}

// Builds one card of three parts: the state badge, the texts about the student, and the status
// lines at the right. Optional values that are absent become "-" or drop their line. The card is
// returned without a parent, so the caller has to place it.
QWidget* VerificationReportScreen::rowCard(const StudentVerificationModel& row)
{
    const QString none = QStringLiteral("-");
    const bool verified = row.isVerified;
    const bool complete = row.isComplete;
    const bool hasErrors = row.hasErrors;
    const QStringList& fields = row.errorFields;

    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("verificationCard"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(12);

    QColor stateColor;
    toolkit::Icon icon;
    // Verification decides first: a row that is complete but not verified is still red, and
    // completeness only separates green from orange among verified rows.
    if (verified && complete) {
        stateColor = material::kGreen500;
        icon = toolkit::Icon("check_circle");
    } else if (verified) {
        stateColor = material::kOrange500;
        icon = toolkit::Icon("check_circle_outline");
    } else {
        stateColor = material::kRed500;
        icon = toolkit::Icon("radio_button_unchecked");
    }
    // An error changes the icon but not the circle behind it, so both facts stay visible: a
    // verified, complete row with errors shows a red error icon on pale green.
    if (hasErrors)
        line->addWidget(
            new StateBadge(toolkit::Icon("error_outline"), material::kRed500, material::withAlpha(stateColor, 30)), 0,
            Qt::AlignTop);
    else
        line->addWidget(new StateBadge(icon, stateColor, material::withAlpha(stateColor, 30)), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto* name =
        styledLabel(row.studentName.value_or(none), toolkit::TextStyle::TitleSmall, QStringLiteral("studentName"));
    name->setWordWrap(true);
    nameRow->addWidget(name);
    if (hasErrors) {
        auto* badge = new Tinted(material::kRed50, 6);
        badge->setObjectName(QStringLiteral("errorCountBadge"));
        auto* badgeRow = new QHBoxLayout(badge);
        badgeRow->setContentsMargins(6, 2, 6, 2);
        badgeRow->addWidget(inColour(styledLabel(QString::number(fields.size()) + QStringLiteral(" salah"),
                                                 toolkit::TextStyle::LabelSmall, QStringLiteral("errorCountText")),
                                     material::kRed800));
        nameRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    // The badge stands right after the name, not at the row's far end.
    nameRow->addStretch(1);
    texts->addLayout(nameRow);

    // A class "7A" with code "K1" reads "7A (K1)", and without a code "7A (-)". Without a class
    // name the whole text is "-", even if a code exists.
    const QString classText =
        row.className ? *row.className + QStringLiteral(" (") + row.classCode.value_or(none) + u')' : none;
    texts->addWidget(inColour(
        styledLabel(QStringLiteral("NISN: ") + row.studentNisn.value_or(none) + QStringLiteral(" | ") + classText,
                    toolkit::TextStyle::BodySmall, QStringLiteral("studentLine")),
        material::kGrey600));
    // The second test avoids a bare "Data salah: " when the row is flagged but names no fields.
    if (hasErrors && !fields.isEmpty()) {
        auto* wrong = inColour(styledLabel(QStringLiteral("Data salah: ") + fields.join(QStringLiteral(", ")),
                                           toolkit::TextStyle::LabelSmall, QStringLiteral("errorFieldsLine")),
                               material::kRed500);
        wrong->setWordWrap(true);
        texts->addWidget(wrong);
    }
    line->addLayout(texts, 1);

    auto* end = new QVBoxLayout;
    end->setSpacing(2);
    end->addWidget(inColour(styledLabel(verified ? QStringLiteral("Terverifikasi") : QStringLiteral("Belum"),
                                        toolkit::TextStyle::LabelSmall, QStringLiteral("verifiedText")),
                            verified ? material::kGreen500 : material::kRed500),
                   0, Qt::AlignRight);
    // Depends only on the name being present, not on the verified flag.
    if (row.verifierName)
        end->addWidget(inColour(styledLabel(QStringLiteral("oleh: ") + *row.verifierName,
                                            toolkit::TextStyle::LabelSmall, QStringLiteral("verifiedBy")),
                                material::kGrey600),
                       0, Qt::AlignRight);
    // Independent of verification, so this line can stand under "Belum" as well.
    if (complete)
        end->addWidget(inColour(styledLabel(QStringLiteral("Lengkap"), toolkit::TextStyle::LabelSmall,
                                            QStringLiteral("completeText")),
                                material::kTeal500),
                       0, Qt::AlignRight);
    // Takes the spare height, so the status lines stay at the top when the texts beside them wrap.
    end->addStretch(1);
    line->addLayout(end);
    return card;
}
