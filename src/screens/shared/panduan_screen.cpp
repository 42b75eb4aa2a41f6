/*
 * Draws the usage guide of the role in use: a coloured header, a card for each workflow step, tips
 * and a summary, or a plain text for a role without a guide. render() serves both the first build
 * and AuthProvider's changes, and replaces the whole body when the role differs. The header's
 * entrance runs on an animation that belongs to the screen, so a header rebuilt midway goes on
 * from the progress reached. m_headerEffect and m_list refer to the current body and are null
 * while the fallback text is shown, so code that uses them checks first. A refresh only shows an
 * indicator for a moment and reads nothing.
 */
#include "screens/shared/panduan_screen.h"

#include "config/portal_flows.h"
#include "config/roles.h"
#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/flow_step_card.h"

#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/shadow.h"
#include "toolkit/widgets/text_style.h"

#include <QDialog>
#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "widgets/badge.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

namespace {

constexpr int kHeaderMs = 600;
constexpr qreal kHeaderOffset = -0.3; // of the header's height, from above
constexpr int kRefreshShownMs = 400;  // the indicator's brief appearance around a refresh that is done at once
constexpr qreal kRefreshElevation = 3;

// Text in a colour of its own (white on the header band, a role's colour on a chip).
void setGuideTextColor(QLabel* label, const QColor& color)
{
    // Changes WindowText on a copy of the label's palette, so its other colours stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The guide's header: a box in the role's colour fading to a lighter shade, with a soft shadow in
// the same colour; the book icon, "Portal <role>", the role's line and the number of steps.
class PortalHeader : public QWidget {
public:
    static constexpr qreal kElevation = 6;

    PortalHeader(const QColor& color, const QString& label, const PortalFlow& flow) : m_color(color)
    {
        setObjectName(QStringLiteral("portalHeader"));
        // A widget cannot paint outside its own rectangle, so the shadow's room is part of the
        // widget. The contents start 20 inside the coloured box: with a shadow margin of 8 that is
        // 28 from the widget's edge. paintEvent() takes the same extent off, so both must use
        // kElevation.
        const QMargins shadow = toolkit::shadowExtent(kElevation);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(shadow.left() + 20, shadow.top() + 20, shadow.right() + 20, shadow.bottom() + 20);
        row->setSpacing(14);

        // An alpha of 0x40 out of 0xFF is about a quarter, which lets the header's gradient show
        // through the box; the pill on the right uses the same tint.
        auto* iconBox = new TintedBox(material::withAlpha(AppTheme::scheme().onPrimary, 0x40), 12);
        iconBox->setFixedSize(52, 52);
        auto* iconLayout = new QHBoxLayout(iconBox);
        iconLayout->setContentsMargins(0, 0, 0, 0);
        auto* book = new IconView(toolkit::Icon("menu_book"), 28, AppTheme::scheme().onPrimary);
        book->setObjectName(QStringLiteral("headerIcon"));
        iconLayout->addWidget(book, 0, Qt::AlignCenter);
        row->addWidget(iconBox, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* title = styledLabel(QStringLiteral("Portal ") + label, toolkit::TextStyle::TitleMedium,
                                  QStringLiteral("headerTitle"));
        title->setStyleSheet(QStringLiteral("font-weight: 700;"));
        setGuideTextColor(title, AppTheme::scheme().onPrimary);
        title->setWordWrap(true);
        texts->addWidget(title);
        auto* description =
            styledLabel(flow.description, toolkit::TextStyle::BodyMedium, QStringLiteral("headerDescription"));
        setGuideTextColor(description, material::withAlpha(AppTheme::scheme().onPrimary, 0xD9));
        description->setWordWrap(true);
        texts->addWidget(description);
        // The texts take all spare width between the fixed icon box and the pill, and wrap when
        // the window is narrow.
        row->addLayout(texts, 1);

        auto* pill = new TintedBox(material::withAlpha(AppTheme::scheme().onPrimary, 0x40), 14);
        auto* pillLayout = new QHBoxLayout(pill);
        pillLayout->setContentsMargins(12, 6, 12, 6);
        auto* count = styledLabel(QString::number(flow.steps.size()) + QStringLiteral(" langkah"),
                                  toolkit::TextStyle::LabelMedium, QStringLiteral("stepCountPill"));
        // Its own sheet (the weight) hides the palette, so the colour goes in the sheet too.
        count->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(AppTheme::scheme().onPrimary.name()));
        pillLayout->addWidget(count);
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()) - QMarginsF(toolkit::shadowExtent(kElevation));
        const toolkit::CornerRadii radii = toolkit::CornerRadii::all(20);
        // Painted before the gradient, which then covers the part of the shadow that lies under
        // the box.
        toolkit::paintShadow(&p, box, radii, kElevation, material::withAlpha(m_color, 0x4D));
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, m_color);
        // The lighter end is the same colour at 180 of 255, about 71 % opaque, so what lies
        // beneath shows through towards the bottom right corner.
        gradient.setColorAt(1, material::withAlpha(m_color, 180));
        p.fillPath(toolkit::roundedPath(box, radii), gradient);
    }

private:
    QColor m_color;
};

// The help dialog's rows: a grey icon, a bold title and a grey explanation.
QWidget* helpItem(toolkit::Icon icon, const QString& title, const QString& explanation)
{
    // Made without a parent; adding it to the dialog's layout hands it over to the dialog.
    auto* item = new QWidget;
    item->setObjectName(QStringLiteral("helpItem"));
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Aligned to the top so the icon stays beside the title when the explanation wraps onto more
    // lines.
    row->addWidget(new IconView(icon, 20, material::kGrey600), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = styledLabel(title, toolkit::TextStyle::TitleSmall, QStringLiteral("helpTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    texts->addWidget(titleLabel);
    auto* text = styledLabel(explanation, toolkit::TextStyle::BodySmall, QStringLiteral("helpText"));
    setGuideTextColor(text, material::kGrey600);
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    return item;
}

// The "Cara Menggunakan" dialog, with its icon and button in the role's colour. Its rows describe
// the page's gestures in fixed text, so a change to how the step cards or the refresh work has to
// be repeated here.
class HelpDialog : public QDialog {
public:
    explicit HelpDialog(const QColor& color)
    {
        setObjectName(QStringLiteral("helpDialog"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 20);
        layout->setSpacing(16);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(10);
        titleRow->addWidget(new IconView(toolkit::Icon("help_outline"), 24, color));
        auto* title = styledLabel(QStringLiteral("Cara Menggunakan"), toolkit::TextStyle::TitleLarge,
                                  QStringLiteral("dialogTitle"));
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        titleRow->addWidget(title, 1);
        layout->addLayout(titleRow);
        layout->addWidget(helpItem(toolkit::Icon("touch_app"), QStringLiteral("Ketuk langkah"),
                                   QStringLiteral("Untuk melihat detail dan tombol \"Buka\"")));
        layout->addWidget(helpItem(toolkit::Icon("open_in_new"), QStringLiteral("Tekan \"Buka\""),
                                   QStringLiteral("Untuk langsung ke fitur tersebut")));
        layout->addWidget(helpItem(toolkit::Icon("keyboard_arrow_down"), QStringLiteral("Panah bawah"),
                                   QStringLiteral("Tanda ada detail yang bisa di-expand")));
        layout->addWidget(helpItem(toolkit::Icon("refresh"), QStringLiteral("Pull to refresh"),
                                   QStringLiteral("Tarik ke bawah untuk refresh halaman")));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* ok = new toolkit::FilledButton(QStringLiteral("Mengerti"));
        ok->setObjectName(QStringLiteral("understoodButton"));
        setRoleButtonColor(ok, color);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        setMinimumWidth(340);
    }
};

} // namespace

PanduanScreen::PanduanScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_auth(toolkit::watch<AuthProvider>(this, [this] { render(); }))
{
    setObjectName(AppRoutes::panduan);
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Panduan Penggunaan"), .refreshName = QString()});

    // Created before render(), which reads its state to place the header, and started after it, so
    // the first header is built at progress 0 and then moves in.
    m_headerAnimController = new QVariantAnimation(this);
    m_headerAnimController->setDuration(kHeaderMs);
    m_headerAnimController->setStartValue(0.0);
    m_headerAnimController->setEndValue(1.0);
    connect(m_headerAnimController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyHeaderAnimation(value.toReal()); });
    // Ends on exactly 1.0, the value at which applyHeaderAnimation() switches the effect off.
    connect(m_headerAnimController, &QVariantAnimation::finished, this, [this] { applyHeaderAnimation(1.0); });

    // The refresh indicator: a spinner on a small raised white disc at the top of the list.
    m_refreshIndicator = new QWidget(this);
    m_refreshIndicator->setObjectName(QStringLiteral("refreshIndicator"));
    const QMargins shadow = toolkit::shadowExtent(kRefreshElevation);
    // The 40 by 40 disc plus the shadow's margins; the disc is moved in by the left and top margin
    // so that its shadow is not cut off.
    m_refreshIndicator->setFixedSize(QSize(40, 40).grownBy(shadow));
    auto* disc = new TintedBox(AppTheme::card(), 20, m_refreshIndicator);
    disc->setGeometry(QRect(QPoint(shadow.left(), shadow.top()), QSize(40, 40)));
    auto* discShape = new toolkit::ShapeEffect(disc);
    discShape->setRadii(toolkit::CornerRadii::all(20));
    discShape->setElevation(kRefreshElevation);
    disc->setGraphicsEffect(discShape);
    auto* spinner = new toolkit::CircularProgress(disc);
    spinner->setDiameter(24);
    spinner->setStrokeWidth(2.5);
    // Centres the spinner on the disc: (40 - 24) / 2 = 8 on each side.
    spinner->setGeometry(8, 8, 24, 24);
    m_refreshIndicator->hide();
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    // The refresh key works while the focus is on this screen or one of its children, and leaves
    // other screens in the same window alone.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, &PanduanScreen::refresh);

    render();
    m_headerAnimController->start();
}

// Stopped first, so that no further animation step calls into a screen that is being taken apart.
PanduanScreen::~PanduanScreen() { m_headerAnimController->stop(); }

void PanduanScreen::render()
{
    const QString role = m_auth.effectiveRole();
    // The guide depends on the role alone: other changes of the sign-in state leave it as it is.
    if (m_built && role == m_shownRole)
        return;
    m_built = true;
    m_shownRole = role;
    // Both refer to the body about to be replaced. They are cleared first so that an animation
    // step or a resize does not reach into the old one, and they stay null if the fallback below
    // is taken.
    m_headerEffect = nullptr;
    m_list = nullptr;

    const auto flow = portalFlows().constFind(role);
    if (flow == portalFlows().constEnd()) {
        // A role without a guide has nothing to explain: no help action.
        m_frame->bar()->setTitle(QStringLiteral("Panduan"));
        // Deleting a null pointer does nothing, so this also holds when no guide was shown before.
        delete m_help;
        auto* text = new QLabel(QStringLiteral("Panduan untuk role ini belum tersedia"));
        text->setObjectName(QStringLiteral("fallbackText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        m_frame->setBody(text);
        return;
    }

    const QColor color = Roles::color(role);
    m_frame->bar()->setTitle(QStringLiteral("Panduan Penggunaan"));
    // One help button serves successive roles: its handler looks up m_shownRole on the click, so
    // the dialog takes the colour of the role shown then.
    if (!m_help)
        m_help = m_frame->addAction(toolkit::Icon("help_outline"), QStringLiteral("Bantuan"),
                                    QStringLiteral("helpButton"), [this] { showHelpDialog(); });

    m_list = new QScrollArea;
    m_list->setObjectName(QStringLiteral("guideList"));
    // Lets the content follow the viewport's width, which the wrapping labels need to break their
    // lines.
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(0);

    auto* header = new PortalHeader(color, Roles::label(role), *flow);
    m_headerEffect = new EntranceEffect(header);
    // The header takes ownership of the effect, so m_headerEffect is valid only as long as this
    // header is.
    header->setGraphicsEffect(m_headerEffect);
    // Continues the entrance where it stands. A role change 300 ms into the 600 ms gives 0.5;
    // after the end the time is above 0 and the result is 1.0, so the new header is simply there;
    // before the start it is 0.0.
    applyHeaderAnimation(m_headerAnimController->state() == QAbstractAnimation::Running
                             ? m_headerAnimController->currentValue().toReal()
                             : (m_headerAnimController->currentTime() > 0 ? 1.0 : 0.0));
    column->addWidget(header);
    column->addSpacing(16);

    auto* heading = styledLabel(QStringLiteral("Alur Kerja Harian"), toolkit::TextStyle::TitleMedium,
                                QStringLiteral("flowHeading"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(heading);
    column->addSpacing(4);
    auto* hint =
        styledLabel(QStringLiteral("Ketuk langkah untuk melihat detail. Tekan \"Buka\" untuk langsung ke fitur."),
                    toolkit::TextStyle::BodyMedium, QStringLiteral("flowHint"));
    hint->setWordWrap(true);
    toolkit::setSecondaryText(hint);
    column->addWidget(hint);
    column->addSpacing(8);

    const int total = int(flow->steps.size());
    // The index counts from 0 and the last argument marks the final card: of five steps, the one
    // with i == 4.
    for (int i = 0; i < total; ++i)
        column->addWidget(new FlowStepCard(flow->steps[i], i, total, color, i == total - 1));
    column->addSpacing(12);

    auto* tips = new TintedBox(material::withAlpha(color, 0x14), 12);
    tips->setObjectName(QStringLiteral("tipsBox"));
    tips->setBorder(material::withAlpha(color, 0x4D), 1);
    auto* tipsRow = new QHBoxLayout(tips);
    tipsRow->setContentsMargins(14, 12, 14, 12);
    tipsRow->setSpacing(10);
    tipsRow->addWidget(new IconView(toolkit::Icon("lightbulb"), 20, color), 0, Qt::AlignTop);
    auto* tipsText = styledLabel(
        QStringLiteral(
            "Tips: Ketuk langkah untuk expand detail, lalu tekan \"Buka\" untuk langsung ke fitur tersebut."),
        toolkit::TextStyle::BodySmall, QStringLiteral("tipsText"));
    tipsText->setWordWrap(true);
    tipsRow->addWidget(tipsText, 1);
    column->addWidget(tips);
    column->addSpacing(12);

    auto* summary = new toolkit::Card;
    summary->setObjectName(QStringLiteral("summaryBox"));
    summary->setProperty("flush", true);
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(16, 14, 16, 16);
    summaryColumn->setSpacing(10);
    auto* summaryTitle =
        styledLabel(QStringLiteral("Ringkasan Portal"), toolkit::TextStyle::TitleSmall, QStringLiteral("summaryTitle"));
    summaryTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    summaryColumn->addWidget(summaryTitle);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    // The two chips share the row: a role-coloured icon and a short text on a tint of the colour.
    const BadgeLook chipLook{.groundAlpha = 0x1A, .radius = 10, .padX = 10, .padY = 8};
    for (QWidget* chip : {iconBadge({.text = QString::number(total) + QStringLiteral(" Fitur"),
                         .objectName = QStringLiteral("stepCountChip"),
                         .textName = QStringLiteral("chipText"),
                         .ink = color,
                         .icon = toolkit::Icon("format_list_numbered"),
                         .look = chipLook}),
                          iconBadge({.text = QStringLiteral("Ketuk untuk detail"),
                          .objectName = QStringLiteral("tapChip"),
                          .textName = QStringLiteral("chipText"),
                          .ink = color,
                          .icon = toolkit::Icon("touch_app"),
                          .look = chipLook})}) {
        // Equal stretch shares the row's width between the chips, while the Fixed policy keeps
        // them at their own height.
        chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        chips->addWidget(chip, 1);
    }
    summaryColumn->addLayout(chips);
    column->addWidget(summary);
    // Takes up the spare height when the window is taller than the guide, so the cards are not
    // pulled apart.
    column->addStretch(1);

    m_list->setWidget(content);
    m_frame->setBody(m_list);
    setScrollTarget(m_list);
    // The new list may not have its final geometry yet, so this position is provisional;
    // resizeEvent() and refresh() work it out again.
    placeRefreshIndicator();
}

void PanduanScreen::applyHeaderAnimation(qreal progress)
{
    if (!m_headerEffect)
        return;
    // Once the entrance is complete the effect is off and the header is drawn directly. A rebuilt
    // header comes through here too and gets its effect switched on again if progress is below 1.
    m_headerEffect->setEnabled(progress < 1.0);
    m_headerEffect->setOpacity(standardEaseOut().valueForProgress(progress));
    // The offset shrinks along an ease-out curve: -0.3 of the height at progress 0, -0.3 * (1 -
    // 0.875) = -0.0375 at 0.5, and 0 at 1. On a header 200 high that is 60, 7.5 and 0 above its
    // place.
    m_headerEffect->setOffset(kHeaderOffset * (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress)));
}

void PanduanScreen::showHelpDialog() { toolkit::showDialog(this, new HelpDialog(Roles::color(m_shownRole))); }

void PanduanScreen::refresh()
{
    // Does nothing on the fallback page, which has no list, nor while the indicator is showing, so
    // a second request neither prolongs the first nor starts another timer.
    if (!m_list || isRefreshing())
        return;
    placeRefreshIndicator();
    m_refreshIndicator->show();
    // Widgets added to the screen after the indicator lie above it in Qt's stacking order, so it
    // is brought to the front each time.
    m_refreshIndicator->raise();
    // The guide is a constant table: the refresh itself is done at once; the indicator stays for
    // its brief appearance and goes.
    QTimer::singleShot(kRefreshShownMs, m_refreshIndicator, [indicator = m_refreshIndicator] { indicator->hide(); });
}

// The indicator's own hidden flag is the only record of a running refresh. isHidden() is used
// because isVisible() is also false while the screen itself is not on display.
bool PanduanScreen::isRefreshing() const { return !m_refreshIndicator->isHidden(); }

void PanduanScreen::resizeEvent(QResizeEvent* event)
{
    toolkit::Scaffold::resizeEvent(event);
    // Runs after the base class has handled the resize, as the position depends on the screen's
    // new width.
    placeRefreshIndicator();
}

void PanduanScreen::placeRefreshIndicator()
{
    if (!m_refreshIndicator)
        return;
    const QSize size = m_refreshIndicator->size();
    // The list's top edge in the screen's coordinates, which puts the indicator below the bar;
    // without a list it counts from the screen's own top.
    const int top = m_list ? m_list->mapTo(this, QPoint(0, 0)).y() : 0;
    // Centred by its full size, shadow included: on a screen 400 wide, an indicator of 52 goes to
    // x = (400 - 52) / 2 = 174.
    m_refreshIndicator->move((width() - size.width()) / 2, top + 12);
}
