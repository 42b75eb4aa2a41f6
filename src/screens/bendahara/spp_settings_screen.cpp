/*
 * Lets the treasurer set the monthly fee of each grade. After the first frame _load finds the
 * grades from the classes, makes one price field per grade and fills in the stored amounts. Typing
 * records the grade in m_edited, and _save writes just those grades, one after the other. Loading
 * and saving share m_busy, which render turns into disabled buttons and the loading page.
 */
#include "screens/bendahara/spp_settings_screen.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/thousand_separator.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "screens/bendahara/fee_sheet.h"
#include "screens/shared/widgets/fee_sheet_common.h"
#include "services/bendahara_service.h"
#include "widgets/app_drawer.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

BendaharaSppSettingsScreen::BendaharaSppSettingsScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
    , m_classes(toolkit::read<ClassProvider>())
{
    setObjectName(QStringLiteral("bendaharaSppSettingsScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Atur Harga SPP per Jenjang"));
    m_saveAction = bar->addAction(toolkit::Icon("save"), QStringLiteral("Simpan"));
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    setAppBar(bar);
    setDrawer(new AppDrawer);

    auto* body = new QWidget;
    // The loading page has to be index 0 and the scroll area, added further down, index 1, because
    // render picks them by number.
    m_states = feeLoadingStack(body, m_loadingView);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    auto* card = new toolkit::Card;
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(10);
    inside->addWidget(styledLabel(QStringLiteral("Harga SPP per Jenjang"), toolkit::TextStyle::TitleMedium));
    auto* hint = styledLabel(QStringLiteral("Isi harga SPP per bulan untuk tiap jenjang (kelas). Kosongkan = Rp0. "
                                            "Boleh diganti per kelas lewat menu lain."),
                             toolkit::TextStyle::BodySmall);
    hint->setWordWrap(true);
    toolkit::setSecondaryText(hint);
    inside->addWidget(hint);
    auto* rowsHost = new QWidget;
    m_rows = new QVBoxLayout(rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(rowsHost);
    m_saveButton =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"), QStringLiteral("Simpan Harga SPP"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    inside->addWidget(m_saveButton);
    column->addWidget(card);
    column->addStretch(1);
    scroll->setWidget(page);
    m_states->addWidget(scroll);
    setBody(body);

    // The app bar action and the button in the card share one handler, so both pass the same
    // checks in _save.
    for (QAbstractButton* save :
         {static_cast<QAbstractButton*>(m_saveAction), static_cast<QAbstractButton*>(m_saveButton)})
        connect(save, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    render();
    // The load starts later, after the first frame, and the screen may be closed by then; the
    // guarded pointer turns null in that case.
    QPointer<BendaharaSppSettingsScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(self->_load());
    });
}

BendaharaSppSettingsScreen::~BendaharaSppSettingsScreen() = default;

// Can run again on the same screen: existing rows are reused, and only grades without a field get
// a new one. After each wait self is tested, because the members are gone if the screen was
// closed.
QCoro::Task<> BendaharaSppSettingsScreen::_load()
{
    QPointer<BendaharaSppSettingsScreen> self(this);
    m_busy = true;
    render();
    try {
        if (!m_classes.hasData())
            co_await m_classes.loadClasses();
        if (!self)
            co_return;
        // The set drops repeated grades, and classes without a grade are passed over: 3, 1, none,
        // 3 gives 1 and 3. A QSet has no fixed order, hence the sort.
        QSet<int> graded;
        for (const ClassModel& c : m_classes.classes())
            if (c.grade)
                graded.insert(*c.grade);
        QList<int> grades(graded.begin(), graded.end());
        std::sort(grades.begin(), grades.end());
        // Without any graded class the form would have no rows, so grades 1 to 6 are offered
        // instead.
        if (grades.isEmpty())
            grades = {1, 2, 3, 4, 5, 6};
        // A copy in the coroutine's own frame, which outlives the wait even if the screen and its
        // m_service are destroyed meanwhile.
        BendaharaService service = *m_service;
        const QList<SppSettingModel> settings = co_await service.getSppSettings();
        if (!self)
            co_return;
        QMap<int, double> prices;
        for (const SppSettingModel& s : settings)
            prices.insert(s.grade, s.amount);
        for (int grade : grades) {
            if (m_fields.contains(grade))
                continue;
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("gradeRow"));
            row->setProperty("grade", grade);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* label = styledLabel(QStringLiteral("Jenjang %1").arg(grade), toolkit::TextStyle::BodyMedium,
                                      QStringLiteral("gradeLabel"));
            label->setMinimumWidth(90);
            line->addWidget(label);
            auto* field = new toolkit::TextField;
            field->setPrefixText(QStringLiteral("Rp "));
            field->setObjectName(QStringLiteral("priceField"));
            field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
            ThousandSeparatorInputFormatter::attach(field->lineEdit());
            // textEdited is sent for typing but not for setText, so filling the fields below does
            // not mark a grade as edited. The test keeps each grade in the list once.
            connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, grade] {
                if (!m_edited.contains(grade))
                    m_edited << grade;
            });
            line->addWidget(field, 1);
            m_rows->addWidget(row);
            m_fields.insert(grade, field);
        }
        // Goes over all fields, not just the current grades: the row of a grade that has
        // disappeared is hidden rather than deleted. The field's parent is that row.
        for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
            it.value()->parentWidget()->setVisible(grades.contains(it.key()));
            const double price = prices.value(it.key(), 0);
            // A missing or zero price leaves the field empty, as the hint on the page says; others
            // are rounded to a whole number before grouping.
            it.value()->setText(price == 0 ? QString() : groupThousandsDot(qint64(std::round(price))));
        }
        m_grades = grades;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failureText(e));
    }
    // Reached after success and after a reported failure alike, so a failed load does not leave
    // the form locked.
    m_busy = false;
    render();
}

QCoro::Task<> BendaharaSppSettingsScreen::_save()
{
    if (m_busy)
        co_return;
    const auto& user = toolkit::read<AuthProvider>().user();
    if (!user) {
        SnackBarHelper::error(this, QStringLiteral("Sesi tidak ditemukan, silakan login ulang."));
        co_return;
    }
    QPointer<BendaharaSppSettingsScreen> self(this);
    // Copied because user refers to data held by the provider, which may change while the writes
    // are awaited.
    const QString userId = user->id;
    // The lambda captures locals by reference. That holds because this coroutine awaits writeFlow,
    // so its frame lives until the writes are over.
    co_await writeFlow(
        this,
        {.busy = busyFlag(m_busy, [this] { render(); }),
         .failurePrefix = QStringLiteral("Gagal menyimpan: "),
         .failureDialog = [this](const AppException& failure) { return showFeeSaveError(this, failure.message()); }},
        [&]() -> QCoro::Task<> {
            BendaharaService service = *m_service;
            // Loops over a copy, so a change to m_edited during a wait cannot disturb the
            // iteration.
            for (int grade : QList<int>(m_edited)) {
                const double amount = parseFormattedNumber(m_fields.value(grade)->text());
                // An exception here leaves the loop before m_edited is cleared. Grades already
                // written stay written, and the next save sends the whole list again.
                co_await service.upsertSppSetting(grade, userId, amount);
                if (!self)
                    co_return;
            }
            m_edited.clear();
            SnackBarHelper::success(this, QStringLiteral("Harga SPP per jenjang tersimpan"));
        });
}

// Maps m_busy to the page index: 0 while busy, 1 for the form. It has to be called after each
// change of m_busy.
void BendaharaSppSettingsScreen::render()
{
    m_saveAction->setEnabled(!m_busy);
    m_saveButton->setEnabled(!m_busy);
    m_states->setCurrentIndex(m_busy ? 0 : 1);
}
