#include "screens/kurikulum/period_settings_screen.h"

#include "config/theme.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor kBreakOrange(0xFB, 0x8C, 0x00);
const QString kAllLevels = QStringLiteral("Semua Level");

QLabel* periodLabel(const QString& text, toolkit::TextStyle style, const QString& name)
{
    auto* label = new QLabel(text);
    toolkit::setTextStyle(label, style);
    label->setObjectName(name);
    return label;
}

QLabel* iconLabel(toolkit::Icon icon, const QColor& color, int size)
{
    auto* label = new QLabel;
    label->setPixmap(toolkit::iconPixmap(icon, color, size));
    return label;
}

// The add and edit form. "Simpan" closes it only for a complete form whose times are valid
// periods; the checks of a time's range and order say what is wrong under the times.
class PeriodFormDialog : public QDialog {
public:
    PeriodFormDialog(const std::optional<PeriodSettingModel>& item, const QStringList& levels,
                     QWidget* parent = nullptr)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("periodFormDialog"));
        setMinimumWidth(360);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 20);
        layout->setSpacing(16);
        auto* heading =
            periodLabel(item ? QStringLiteral("Edit Jam Pelajaran") : QStringLiteral("Tambah Jam Pelajaran"),
                        toolkit::TextStyle::HeadlineSmall, QStringLiteral("dialogTitle"));
        layout->addWidget(heading);

        if (item) {
            m_levelText = new toolkit::TextField(QStringLiteral("Level / Tingkat"));
            m_levelText->setObjectName(QStringLiteral("levelField"));
            m_levelText->setText(item->levelName);
            layout->addWidget(m_levelText);
        } else {
            m_levelChoice = new toolkit::DropDown(QStringLiteral("Level / Tingkat"));
            m_levelChoice->setObjectName(QStringLiteral("levelField"));
            m_levelChoice->comboBox()->setPlaceholderText(QStringLiteral("Contoh: Tingkat 7-8-9"));
            m_levelChoice->addItems(levels);
            m_levelChoice->setCurrentIndex(-1);
            layout->addWidget(m_levelChoice);
        }

        auto* times = new QHBoxLayout;
        times->setSpacing(8);
        m_start = timeField(QStringLiteral("Jam Mulai"), QStringLiteral("07:00"), QStringLiteral("startField"));
        m_end = timeField(QStringLiteral("Jam Selesai"), QStringLiteral("07:45"), QStringLiteral("endField"));
        if (item) {
            m_start->setText(item->startTimeShort());
            m_end->setText(item->endTimeShort());
        }
        times->addWidget(m_start, 1);
        times->addWidget(new QLabel(QStringLiteral("-")), 0, Qt::AlignVCenter);
        times->addWidget(m_end, 1);
        layout->addLayout(times);

        m_error = periodLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("timeErrorText"));
        m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::error().name()));
        m_error->setWordWrap(true);
        m_error->hide();
        layout->addWidget(m_error);
        connect(m_start, &toolkit::TextField::textChanged, m_error, &QWidget::hide);
        connect(m_end, &toolkit::TextField::textChanged, m_error, &QWidget::hide);

        auto* breakRow = new QHBoxLayout;
        auto* breakTexts = new QVBoxLayout;
        breakTexts->setSpacing(2);
        breakTexts->addWidget(
            periodLabel(QStringLiteral("Istirahat"), toolkit::TextStyle::BodyLarge, QStringLiteral("breakTitle")));
        auto* breakHint = periodLabel(QStringLiteral("Tandai sebagai jam istirahat"), toolkit::TextStyle::BodySmall,
                                      QStringLiteral("breakSubtitle"));
        toolkit::setSecondaryText(breakHint);
        breakTexts->addWidget(breakHint);
        breakRow->addLayout(breakTexts, 1);
        m_break = new toolkit::Switch;
        m_break->setObjectName(QStringLiteral("breakSwitch"));
        m_break->setCheckable(true);
        m_break->setChecked(item && item->isBreak);
        breakRow->addWidget(m_break, 0, Qt::AlignVCenter);
        layout->addLayout(breakRow);

        // "Simpan" checks the form first and closes it only when the form passes.
        QPushButton* save = toolkit::addDialogAnswers(layout, this, QStringLiteral("Batal"), QStringLiteral("Simpan"));
        disconnect(save, &QPushButton::clicked, this, &QDialog::accept);
        connect(save, &QPushButton::clicked, this, [this] { submit(); });
    }

    QString level() const
    {
        return (m_levelText                          ? m_levelText->text()
                : m_levelChoice->currentIndex() >= 0 ? m_levelChoice->currentText()
                                                     : QString())
            .trimmed();
    }
    QString start() const { return m_start->text().trimmed(); }
    QString end() const { return m_end->text().trimmed(); }
    bool isBreak() const { return m_break->isChecked(); }

private:
    static toolkit::TextField* timeField(const QString& label, const QString& hint, const QString& name)
    {
        auto* field = new toolkit::TextField(label);
        field->setObjectName(name);
        field->lineEdit()->setPlaceholderText(hint);
        field->lineEdit()->setMaxLength(5);
        field->lineEdit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:]*")), field->lineEdit()));
        return field;
    }

    void submit()
    {
        static const QRegularExpression shape(QStringLiteral("^\\d{2}:\\d{2}$"));
        if (level().isEmpty() || start().isEmpty() || end().isEmpty())
            return;
        if (!shape.match(start()).hasMatch() || !shape.match(end()).hasMatch())
            return;
        if (const auto error = KurikulumService::periodTimeError(start(), end())) {
            m_error->setText(*error);
            m_error->show();
            return;
        }
        accept();
    }

    toolkit::TextField* m_levelText = nullptr;
    toolkit::DropDown* m_levelChoice = nullptr;
    toolkit::TextField* m_start = nullptr;
    toolkit::TextField* m_end = nullptr;
    toolkit::Switch* m_break = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace

KurikulumPeriodSettingsScreen::KurikulumPeriodSettingsScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("periodSettingsScreen"));
    m_bar = new toolkit::AppBar;
    m_refreshButton = m_bar->addAction(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connect(m_refreshButton, &QToolButton::clicked, this, [this] {
        if (!m_loading)
            toolkit::fireAndForget(_load());
    });
    setAppBar(m_bar);
    setDrawer(new AppDrawer);

    m_addButton = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Tambah Jam"), true);
    m_addButton->setObjectName(QStringLiteral("addPeriodButton"));
    connect(m_addButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_showForm()); });
    setFloatingActionButton(m_addButton);

    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    setBody(m_body);

    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_load()); });
}

KurikulumPeriodSettingsScreen::~KurikulumPeriodSettingsScreen() = default;

QString KurikulumPeriodSettingsScreen::periodTitle(const PeriodSettingModel& period, int position)
{
    return period.isBreak ? QStringLiteral("Istirahat") : QStringLiteral("Jam ke-") + QString::number(position + 1);
}

bool KurikulumPeriodSettingsScreen::isAdministrator()
{
    toolkit::Providers* providers = toolkit::Providers::current();
    if (!providers || !providers->isRegistered<AuthProvider>())
        return false;
    return providers->read<AuthProvider>().effectiveRole() == QLatin1String("admin");
}

QCoro::Task<> KurikulumPeriodSettingsScreen::_load()
{
    QPointer<KurikulumPeriodSettingsScreen> self(this);
    const int generation = ++m_loadGeneration;
    m_loading = true;
    render();
    try {
        QStringList levels = co_await m_service.getPeriodLevels();
        if (!self || generation != m_loadGeneration)
            co_return;
        m_levels = std::move(levels);
        if (m_selectedLevel && !m_levels.contains(*m_selectedLevel))
            m_selectedLevel.reset();
        QList<PeriodSettingModel> periods = co_await m_service.getPeriodSettings(m_selectedLevel);
        if (!self || generation != m_loadGeneration)
            co_return;
        std::stable_sort(periods.begin(), periods.end(), [](const PeriodSettingModel& a, const PeriodSettingModel& b) {
            return a.sortOrder < b.sortOrder;
        });
        m_periods = std::move(periods);
        m_loading = false;
        render();
    } catch (const std::exception& e) {
        if (!self || generation != m_loadGeneration)
            co_return;
        m_loading = false;
        render();
        SnackBarHelper::plain(this, QStringLiteral("Gagal memuat: ") + QString::fromUtf8(e.what()));
    }
}

void KurikulumPeriodSettingsScreen::render()
{
    const bool isAdmin = isAdministrator();
    m_bar->setTitle(isAdmin ? QStringLiteral("Pengaturan Jam Pelajaran")
                            : QStringLiteral("Jam Pelajaran (Lihat Saja)"));
    m_refreshButton->setEnabled(!m_loading);
    m_addButton->setVisible(isAdmin);

    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_loading) {
        m_bodyLayout->addWidget(new LoadingWidget, 1);
        return;
    }

    if (!isAdmin) {
        auto* banner = new QWidget;
        banner->setObjectName(QStringLiteral("readOnlyBanner"));
        banner->setAutoFillBackground(true);
        QPalette palette = banner->palette();
        palette.setColor(QPalette::Window, QColor(0xE3, 0xF2, 0xFD));
        banner->setPalette(palette);
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(10);
        row->addWidget(iconLabel(toolkit::Icon("info_outline"), QColor(0x15, 0x65, 0xC0), 20), 0, Qt::AlignVCenter);
        auto* text = periodLabel(QStringLiteral("Anda hanya dapat melihat. Hubungi admin untuk mengubah."),
                                 toolkit::TextStyle::BodyMedium, QStringLiteral("readOnlyText"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: #0D47A1;"));
        row->addWidget(text, 1);
        m_bodyLayout->addWidget(banner);
    }

    if (!m_levels.isEmpty()) {
        auto* filterBox = new QWidget;
        auto* filterRow = new QHBoxLayout(filterBox);
        filterRow->setContentsMargins(16, 12, 16, 4);
        auto* filter = new toolkit::DropDown(QStringLiteral("Filter Level"));
        filter->setObjectName(QStringLiteral("levelFilter"));
        filter->addItem(kAllLevels);
        for (const QString& level : m_levels)
            filter->addItem(level, level);
        filter->setCurrentIndex(m_selectedLevel ? int(m_levels.indexOf(*m_selectedLevel)) + 1 : 0);
        connect(filter, &toolkit::DropDown::activated, this, [this](int index) {
            if (index <= 0)
                m_selectedLevel.reset();
            else
                m_selectedLevel = m_levels.value(index - 1);
            toolkit::fireAndForget(_load());
        });
        filterRow->addWidget(filter);
        m_bodyLayout->addWidget(filterBox);
    }

    if (m_periods.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* column = new QVBoxLayout(empty);
        column->addStretch(1);
        auto* icon = iconLabel(toolkit::Icon("access_time"), AppTheme::secondaryText(), 64);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* title = periodLabel(QStringLiteral("Belum ada pengaturan jam"), toolkit::TextStyle::TitleMedium,
                                  QStringLiteral("emptyTitle"));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* hint = periodLabel(QStringLiteral("Tambahkan jam pelajaran per level/tingkat"),
                                 toolkit::TextStyle::BodySmall, QStringLiteral("emptyHint"));
        hint->setAlignment(Qt::AlignCenter);
        toolkit::setSecondaryText(hint);
        column->addWidget(hint);
        column->addStretch(1);
        m_bodyLayout->addWidget(empty, 1);
        return;
    }
    m_bodyLayout->addWidget(_buildGroupedList(isAdmin), 1);
}

QWidget* KurikulumPeriodSettingsScreen::_buildGroupedList(bool isAdmin)
{
    // QMap orders the level names by plain text comparison; each keeps its ascending sort order.
    QMap<QString, QList<PeriodSettingModel>> groups;
    for (const PeriodSettingModel& period : m_periods)
        groups[period.levelName].append(period);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("periodList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 88); // room below the last row for the floating button
    column->setSpacing(4);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        auto* header = new QWidget;
        header->setObjectName(QStringLiteral("levelSection"));
        header->setProperty("levelName", group.key());
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(16, 12, 16, 4);
        headerRow->setSpacing(8);
        headerRow->addWidget(iconLabel(toolkit::Icon("school"), AppTheme::primary(), 22), 0, Qt::AlignVCenter);
        auto* name = periodLabel(group.key(), toolkit::TextStyle::TitleMedium, QStringLiteral("levelTitle"));
        name->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(AppTheme::primary().name()));
        headerRow->addWidget(name, 0, Qt::AlignVCenter);
        const auto lessons =
            std::count_if(group->cbegin(), group->cend(), [](const PeriodSettingModel& p) { return !p.isBreak; });
        auto* chip = new toolkit::Chip(QString::number(lessons) + QStringLiteral(" jam"));
        chip->setObjectName(QStringLiteral("lessonCountChip"));
        chip->setCheckable(false);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setPaddingVertical(2);
        headerRow->addWidget(chip, 0, Qt::AlignVCenter);
        headerRow->addStretch(1);
        column->addWidget(header);
        for (qsizetype i = 0; i < group->size(); ++i)
            column->addWidget(periodRow(group->at(i), int(i), isAdmin));
    }
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget* KurikulumPeriodSettingsScreen::periodRow(const PeriodSettingModel& period, int position, bool isAdmin)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("periodRow"));
    card->setProperty("periodId", period.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 10, 16, 10); // the card's own margin included
    row->setSpacing(12);
    const QColor tone = period.isBreak ? kBreakOrange : AppTheme::primary();
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("periodBar"));
    bar->setFixedWidth(4);
    bar->setMinimumHeight(36);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(tone.name()));
    row->addWidget(bar);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title =
        periodLabel(periodTitle(period, position), toolkit::TextStyle::TitleSmall, QStringLiteral("periodTitle"));
    if (period.isBreak)
        title->setStyleSheet(QStringLiteral("color: %1;").arg(kBreakOrange.name()));
    texts->addWidget(title);
    auto* times = periodLabel(period.startTimeShort() + QStringLiteral(" - ") + period.endTimeShort(),
                              toolkit::TextStyle::BodyMedium, QStringLiteral("periodTimes"));
    toolkit::setSecondaryText(times);
    texts->addWidget(times);
    row->addLayout(texts, 1);

    if (isAdmin) {
        auto* edit = new toolkit::IconButton(toolkit::Icon("edit"), QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("editPeriodButton"));
        connect(edit, &QToolButton::clicked, this, [this, period] { toolkit::fireAndForget(_showForm(period)); });
        row->addWidget(edit, 0, Qt::AlignVCenter);
        auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
        remove->setObjectName(QStringLiteral("deletePeriodButton"));
        remove->setStyleSheet(QStringLiteral("toolkit--IconButton { color: %1; }").arg(AppTheme::error().name()));
        connect(remove, &QToolButton::clicked, this, [this, period] { toolkit::fireAndForget(_delete(period)); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return card;
}

QCoro::Task<> KurikulumPeriodSettingsScreen::_showForm(std::optional<PeriodSettingModel> item)
{
    QPointer<KurikulumPeriodSettingsScreen> self(this);
    auto* dialog = new PeriodFormDialog(item, m_levels);
    const int result = co_await toolkit::showDialog(this, dialog);
    if (result != QDialog::Accepted || !self)
        co_return;
    const QString level = dialog->level();
    const QString start = dialog->start() + QStringLiteral(":00");
    const QString end = dialog->end() + QStringLiteral(":00");
    const bool isBreak = dialog->isBreak();
    try {
        if (item) {
            co_await m_service.updatePeriodSetting(item->id, {{QStringLiteral("level_name"), level},
                                                              {QStringLiteral("start_time"), start},
                                                              {QStringLiteral("end_time"), end},
                                                              {QStringLiteral("is_break"), isBreak}});
        } else {
            int highest = 0;
            for (const PeriodSettingModel& period : m_periods)
                highest = std::max(highest, period.sortOrder);
            PeriodSettingModel period;
            period.levelName = level;
            period.startTime = start;
            period.endTime = end;
            period.sortOrder = highest + 1;
            period.isBreak = isBreak;
            co_await m_service.createPeriodSetting(period);
        }
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::plain(this, QStringLiteral("Gagal menyimpan: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        co_await _load();
}

QCoro::Task<> KurikulumPeriodSettingsScreen::_delete(PeriodSettingModel period)
{
    QPointer<KurikulumPeriodSettingsScreen> self(this);
    toolkit::ConfirmOptions options;
    options.title = QStringLiteral("Hapus Jam Pelajaran");
    options.message = QStringLiteral("Hapus ") + period.startTimeShort() + QStringLiteral(" - ") + period.endTimeShort()
                      + QStringLiteral(" (")
                      + (period.isBreak ? QStringLiteral("Istirahat") : QStringLiteral("Pelajaran"))
                      + QStringLiteral(")?");
    options.confirmText = QStringLiteral("Hapus");
    options.destructive = true;
    const bool confirmed = co_await toolkit::confirm(this, options);
    if (!confirmed || !self)
        co_return;
    try {
        co_await m_service.deletePeriodSetting(period.id);
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::plain(this, QStringLiteral("Gagal menghapus: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        co_await _load();
}
