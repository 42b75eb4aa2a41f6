/*
 * Edits the manual part of one student's report card, then saves it or previews it as a PDF. The
 * constructor copies the stored part into members, builds the sections asked for and starts
 * reading the automatic attendance. Character marks, activity marks and the note are written to
 * members as they change, while scores and counts are read from their fields when needed; a null
 * field means that its section is not on this page. _buildExtra joins these inputs with the stored
 * values for both _save, which validates first and closes the page with the result, and _preview,
 * which does not validate. m_locked disables the inputs and saving, but leaves the preview open.
 */
#include "screens/wali_kelas/rapor_extra_editor.h"

#include "config/arabic_rapor.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "services/pdf_report_service.h"
#include "services/rapor_pdf_page.h"
#include "widgets/icon_view.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/scrolling_form.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/safe_file_name.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// These keys are compared with the set given to the constructor; a key that is not among them adds
// no section to the page.
const QString kNilai = QStringLiteral("nilai");
const QString kAbsen = QStringLiteral("absen");
const QString kKarakter = QStringLiteral("karakter");
const QString kCatatan = QStringLiteral("catatan");
// Also the first entry of marks(). An activity without a stored mark starts with it, so an
// activity row always has some mark.
const QString kFirstMark = QStringLiteral("أ");

// The sections a page can show, with the title of a page opened on one of them.
const QList<std::pair<QString, QString>>& sectionTitles()
{
    static const QList<std::pair<QString, QString>> titles{{kNilai, QStringLiteral("Nilai")},
                                                           {kAbsen, QStringLiteral("Absensi")},
                                                           {kKarakter, QStringLiteral("Karakter")},
                                                           {kCatatan, QStringLiteral("Catatan")}};
    return titles;
}

QString titleOf(const QSet<QString>& sections)
{
    // Only a page with exactly one known section is named after it; none, several or an unknown
    // key give "Rapor".
    if (sections.size() == 1)
        for (const auto& [key, title] : sectionTitles())
            if (sections.contains(key))
                return title;
    return QStringLiteral("Rapor");
}

// A stored score as the field shows it: 85, 85.5.
QString scoreText(double score)
{
    // Whole scores go through an integer and so carry no decimals: 85.0 becomes "85". The bound
    // keeps the conversion well inside the range of qint64.
    if (score == std::floor(score) && std::abs(score) < 1e15)
        return QString::number(qint64(score));
    // Fifteen significant digits hide the rounding noise of a double, so 85.1 does not show a long
    // tail, and the 'g' format drops trailing zeros.
    return QString::number(score, 'g', 15);
}

QString markChoice(const QString& mark, const QString& label) { return mark + QStringLiteral(" — ") + label; }

QLabel* heading(const QString& text, const QString& name = {})
{
    return styledLabel(text, toolkit::TextStyle::TitleSmall, name);
}

QLabel* greyLine(const QString& text, const QString& name)
{
    QLabel* label = styledLabel(text, toolkit::TextStyle::BodySmall, name);
    label->setWordWrap(true);
    toolkit::setSecondaryText(label);
    return label;
}

// Right-to-left text, laid from the right edge whatever the page's direction.
QLabel* rtlLabel(const QString& text, toolkit::TextStyle style, const QString& name)
{
    QLabel* label = styledLabel(text, style, name);
    label->setLayoutDirection(Qt::RightToLeft);
    // In a right-to-left widget Qt mirrors AlignRight to the left edge; AlignAbsolute stops that.
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

// A score field: the text field with "0–99" at its end.
class ScoreField : public toolkit::TextField {
public:
    explicit ScoreField(const QString& label) : toolkit::TextField(label)
    {
        // Only a hint for the reader; the upper limit is kept by the Max99Formatter that
        // nilaiSection sets on the field.
        QLabel* suffix =
            styledLabel(QStringLiteral("0–99"), toolkit::TextStyle::BodyMedium, QStringLiteral("scoreSuffix"));
        toolkit::setSecondaryText(suffix);
        setSuffixWidget(suffix);
    }
};

QWidget* section(const QString& name)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    // The section builders cast this box's layout back to QVBoxLayout, so it has to stay one.
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    return box;
}

} // namespace

// ---- Score input -----------------------------------------------------------------------------------

QValidator::State Max99Formatter::validate(QString& input, int&) const
{
    // Above the band is refused, 99.5 as well: the field never holds a score that is stored,
    // worded or printed as another.
    const std::optional<double> value = RaporExtraEditor::_parseScore(input);
    // 99 passes, while 100 and "99,5" are refused. Text that is no number, such as an empty field
    // or a lone "-", is accepted so that the user can clear and retype; _validateAll reports it on
    // saving.
    return value && *value > 99 ? Invalid : Acceptable;
}

const QList<std::pair<QString, QString>>& RaporExtraEditor::marks()
{
    // The first of each pair is what gets stored, the second only explains it in the character
    // boxes. The order is that of the drop-downs.
    static const QList<std::pair<QString, QString>> list{{QStringLiteral("أ"), QStringLiteral("Sangat Baik")},
                                                         {QStringLiteral("ب"), QStringLiteral("Baik")},
                                                         {QStringLiteral("ج"), QStringLiteral("Cukup")},
                                                         {QStringLiteral("د"), QStringLiteral("Kurang")},
                                                         {QStringLiteral("هـ"), QStringLiteral("Sangat Kurang")}};
    return list;
}

// ---- Building --------------------------------------------------------------------------------------

RaporExtraEditor::RaporExtraEditor(RaporConfig config, StudentModel student, std::optional<RaporExtra> stored,
                                   QMap<QString, RaporExtra> allExtras, QString waliKelasName, QSet<QString> sections,
                                   QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_config(std::move(config))
    , m_student(std::move(student))
    , m_stored(std::move(stored))
    , m_allExtras(std::move(allExtras))
    , m_waliKelasName(std::move(waliKelasName))
    , m_sections(std::move(sections))
    , m_service(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("raporExtraEditor"));
    m_applied = m_stored && m_stored->applied;
    // Either reason is enough. It is set before buildPage, which reads it for the banner and for
    // each input.
    m_locked = m_applied || m_config.isLocked;
    m_sectionTitle = titleOf(m_sections);
    // Only the manual rows are edited here; the other subjects get no field and no check.
    for (const RaporSubjectRow& row : m_config.subjects)
        if (row.isManual())
            m_extraRows << row;
    // Without a stored part all of these stay none. They are copied whichever sections are shown,
    // so that _buildExtra can hand back the parts this page does not edit; m_keputusan and
    // m_tanggalRapor have no input here at all.
    if (m_stored) {
        m_sikap[0] = m_stored->sikap1;
        m_sikap[1] = m_stored->sikap2;
        m_sikap[2] = m_stored->sikap3;
        m_catatan = m_stored->catatan;
        m_keputusan = m_stored->keputusan;
        m_tanggalRapor = m_stored->tanggalRapor;
    }
    // Marks of the stored activities by Arabic name; a kind no longer configured gets no row.
    QMap<QString, QString> storedMarks;
    if (m_stored)
        for (const QMap<QString, QString>& entry : m_stored->activities) {
            const QString name = entry.value(QStringLiteral("name"));
            // The name is what ties a stored mark to a configured kind, so an entry without one
            // cannot be placed.
            if (name.isEmpty())
                continue;
            const QString mark = entry.value(QStringLiteral("nilai"));
            // If a name is stored twice, the later entry wins. An empty mark counts as the first
            // one.
            storedMarks.insert(name, mark.isEmpty() ? kFirstMark : mark);
        }
    // The rows follow the configuration, not the stored list: a kind added since the last save
    // appears with the first mark.
    for (const RaporActivity& kind : m_config.activities)
        m_activities << ActEdit{kind.id, kind.arab, storedMarks.value(kind.arab, kFirstMark)};

    buildPage();
    // Started after the page is built and not waited for: the page can be used at once, and the
    // attendance line appears when the counts arrive.
    toolkit::fireAndForget(_loadAuto());
}

RaporExtraEditor::~RaporExtraEditor() = default;

void RaporExtraEditor::buildPage()
{
    // The full title is kept apart from the label, whose text may be cut, so that a wider bar can
    // show more of it again.
    m_title = m_sectionTitle + QLatin1Char(' ') + m_student.fullName;
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = m_title, .refreshName = QString(), .drawer = false});
    m_titleLabel = m_frame->bar()->titleLabel();
    // eventFilter cuts the title anew when the label changes its size or font.
    m_titleLabel->installEventFilter(this);
    // Offered on a locked page too, since _preview checks only whether another preview is running.
    m_frame->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Preview PDF"), QStringLiteral("previewAction"),
                       [this] { toolkit::fireAndForget(_preview()); });

    ScrollingForm form(14);
    QVBoxLayout* col = form.column();
    if (m_locked)
        col->addWidget(bannerBox());
    // The order of the sections is fixed here, as a QSet has none. Scores are also left out when
    // no row is manual, which would leave a bare heading.
    if (m_sections.contains(kNilai) && !m_extraRows.isEmpty())
        col->addWidget(nilaiSection());
    if (m_sections.contains(kAbsen))
        col->addWidget(absenSection());
    if (m_sections.contains(kKarakter))
        col->addWidget(karakterSection());
    if (m_sections.contains(kCatatan))
        col->addWidget(catatanSection());

    // Added on every page, also without the note section, so a stored note can be read in Arabic
    // there as well; updateNoteBox hides it when there is none.
    m_noteBox = new TintedBox(material::kGrey100, 10);
    m_noteBox->setObjectName(QStringLiteral("noteArabicBox"));
    auto* noteCol = new QVBoxLayout(m_noteBox);
    noteCol->setContentsMargins(12, 10, 12, 10);
    m_noteArabic = rtlLabel(QString(), toolkit::TextStyle::BodyLarge, QStringLiteral("noteArabic"));
    noteCol->addWidget(m_noteArabic);
    col->addWidget(m_noteBox);

    // Made without text; setSaving gives it its label.
    m_saveButton = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"), QString());
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    m_frame->setBody(form.finish(m_saveButton));

    // Both calls use the button and the note box without a null check, so they have to come after
    // those are made.
    setSaving(false);
    updateNoteBox();
}

QWidget* RaporExtraEditor::bannerBox()
{
    auto* banner = new TintedBox(material::kGreen50, 10);
    banner->setObjectName(QStringLiteral("lockedBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new IconView(toolkit::Icon("lock"), 20, material::kGreen800), 0, Qt::AlignTop);
    // When both reasons hold, the configuration's lock is the one named.
    const QString text = m_config.isLocked
                             ? QStringLiteral("Rapor dikunci Kurikulum. Hubungi Kurikulum untuk perubahan.")
                             : QStringLiteral("Sudah dikunci (kenaikan kelas diproses). Hubungi Kurikulum untuk "
                                              "perubahan.");
    QLabel* label =
        styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("lockedText"), material::kGreen800);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return banner;
}

QWidget* RaporExtraEditor::nilaiSection()
{
    QWidget* box = section(QStringLiteral("nilaiSection"));
    auto* col = static_cast<QVBoxLayout*>(box->layout());
    col->addWidget(heading(QStringLiteral("Nilai Mapel Tambahan")));
    for (const RaporSubjectRow& row : std::as_const(m_extraRows)) {
        auto* field = new ScoreField(row.name);
        field->setObjectName(QStringLiteral("score_") + row.key);
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->lineEdit()->setValidator(new Max99Formatter(field));
        // Asking with contains tells a stored 0 from no score at all; value alone would return 0
        // for both and fill an empty field with "0".
        if (m_stored && m_stored->extraScores.contains(row.key))
            field->setText(scoreText(m_stored->extraScores.value(row.key)));
        field->setEnabled(!m_locked);
        // Entered before updateScoreInfo runs below, which finds the field through this map.
        m_scoreCtl.insert(row.key, field);
        col->addWidget(field);
        const QString name = row.name.trimmed();
        if (!name.isEmpty()) {
            QLabel* arab =
                rtlLabel(ArabicRapor::latinLabelFirst(QStringLiteral("Arab: "), ArabicRapor::arabicSubjectName(name)),
                         toolkit::TextStyle::BodySmall, QStringLiteral("scoreArab"));
            toolkit::setSecondaryText(arab);
            col->addWidget(arab);
        }
        QLabel* info = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("scoreInfo_") + row.key,
                                   AppTheme::primary());
        info->setWordWrap(true);
        m_scoreInfoLabel.insert(row.key, info);
        col->addWidget(info);
        // A copy for the lambda, which outlives this loop.
        const QString key = row.key;
        connect(field, &toolkit::TextField::textChanged, this, [this, key] { updateScoreInfo(key); });
        // The stored score was set before the signal was connected, so the first text has to be
        // worked out by hand.
        updateScoreInfo(key);
    }
    return box;
}

QWidget* RaporExtraEditor::absenSection()
{
    QWidget* box = section(QStringLiteral("absenSection"));
    auto* col = static_cast<QVBoxLayout*>(box->layout());
    col->addWidget(heading(QStringLiteral("Absensi Manual (S/I/A)")));
    m_autoLine = greyLine(QString(), QStringLiteral("autoAttendance"));
    col->addWidget(m_autoLine);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const struct {
        const char* label;
        const char* name;
        // The address of the member, so that the loop can store each new field in m_sakitCtl,
        // m_izinCtl or m_alpaCtl. The three are therefore set together or not at all.
        toolkit::TextField** field;
        std::optional<int> value;
    } counts[] = {{"Sakit", "sakitField", &m_sakitCtl, m_stored ? m_stored->sakitManual : std::nullopt},
                  {"Izin", "izinField", &m_izinCtl, m_stored ? m_stored->izinManual : std::nullopt},
                  {"Alpa", "alpaField", &m_alpaCtl, m_stored ? m_stored->alpaManual : std::nullopt}};
    // The star also allows an empty field, which is needed to give up the manual counts.
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (const auto& c : counts) {
        auto* field = new toolkit::TextField(QString::fromLatin1(c.label));
        field->setObjectName(QString::fromLatin1(c.name));
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        field->lineEdit()->setValidator(new QRegularExpressionValidator(digits, field));
        // A stored 0 shows as "0" and counts as given, while none leaves the field empty.
        if (c.value)
            field->setText(QString::number(*c.value));
        field->setEnabled(!m_locked);
        *c.field = field;
        row->addWidget(field, 1);
    }
    col->addLayout(row);
    // Usually hides the line at first, as the automatic counts are still on their way.
    updateAutoLine();
    return box;
}

toolkit::DropDown* RaporExtraEditor::_sikapDropdown(const QString& label, int index)
{
    auto* box = new toolkit::DropDown(label);
    box->setObjectName(QStringLiteral("sikap%1Box").arg(index + 1));
    // The entry without data stands for no choice.
    box->addItem(QStringLiteral("— Kosong —"), QString());
    for (const auto& [mark, text] : marks())
        box->addItem(markChoice(mark, text), mark);
    // findData gives -1 for a mark that is not in the list; max turns that into 0, the empty
    // entry.
    box->setCurrentIndex(m_sikap[index] ? std::max(0, box->findData(*m_sikap[index])) : 0);
    box->setEnabled(!m_locked);
    // Connected after the first selection, so that building the page changes no mark. Choosing the
    // empty entry stores none, which _validateAll then reports.
    connect(box, &toolkit::DropDown::currentIndexChanged, this, [this, box, index](int) {
        const QString mark = box->currentData().toString();
        m_sikap[index] = mark.isEmpty() ? std::nullopt : std::optional<QString>(mark);
    });
    return box;
}

QWidget* RaporExtraEditor::_activityRow(int index)
{
    const ActEdit& act = m_activities.at(index);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("activityRow"));
    card->setProperty("flush", true);
    card->setProperty("arab", act.arab);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // With an id the row shows it in bold above the Arabic name; without one the Arabic name
    // stands alone in the larger style.
    if (!act.id.isEmpty()) {
        QLabel* name = styledLabel(act.id, toolkit::TextStyle::BodyMedium, QStringLiteral("activityName"));
        name->setStyleSheet(QStringLiteral("font-weight: bold;"));
        name->setWordWrap(true);
        texts->addWidget(name);
        QLabel* arab = rtlLabel(act.arab, toolkit::TextStyle::BodySmall, QStringLiteral("activityArab"));
        toolkit::setSecondaryText(arab);
        texts->addWidget(arab);
    } else {
        texts->addWidget(rtlLabel(act.arab, toolkit::TextStyle::BodyMedium, QStringLiteral("activityArab")));
    }
    row->addLayout(texts, 1);
    auto* box = new toolkit::DropDown;
    box->setObjectName(QStringLiteral("activityBox"));
    for (const auto& entry : marks())
        box->addItem(entry.first, entry.first);
    // There is no empty entry here. A stored mark outside the list gives -1, which leaves the box
    // without a selection and the stored mark in m_activities untouched.
    box->setCurrentIndex(box->findData(act.nilai));
    box->setEnabled(!m_locked);
    box->setFixedWidth(110);
    // Holds the index rather than a reference to the entry, which would dangle if the list moved
    // its elements. The second test ignores a box without a selection, whose empty data would wipe
    // the mark.
    connect(box, &toolkit::DropDown::currentIndexChanged, this, [this, box, index](int) {
        if (index < m_activities.size() && box->currentIndex() >= 0)
            m_activities[index].nilai = box->currentData().toString();
    });
    row->addWidget(box, 0, Qt::AlignVCenter);
    return card;
}

QWidget* RaporExtraEditor::karakterSection()
{
    QWidget* box = section(QStringLiteral("karakterSection"));
    auto* col = static_cast<QVBoxLayout*>(box->layout());
    col->addWidget(heading(QStringLiteral("Karakter (Akhlak & Perilaku)")));
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    // The indexes 0, 1 and 2 are the places in m_sikap that _buildExtra writes to sikap1, sikap2
    // and sikap3.
    pair->addWidget(_sikapDropdown(QStringLiteral("Akhlak & Perilaku"), 0), 1);
    pair->addWidget(_sikapDropdown(QStringLiteral("Kedisiplinan"), 1), 1);
    col->addLayout(pair);
    col->addWidget(_sikapDropdown(QStringLiteral("Kebersihan & Keterampilan"), 2));

    col->addSpacing(6);
    col->addWidget(heading(QStringLiteral("Jenis Aktivitas")));
    if (m_activities.isEmpty()) {
        col->addWidget(greyLine(QStringLiteral("Belum ada jenis aktivitas dari kurikulum"), QStringLiteral("noKinds")));
        col->addWidget(greyLine(QStringLiteral("Belum ada aktivitas"), QStringLiteral("noActivities")));
    } else {
        col->addWidget(
            greyLine(QStringLiteral("Jenis ditentukan kurikulum — isi nilainya saja"), QStringLiteral("kindsHint")));
        // Each row writes back by its index, so m_activities must keep its order once the rows
        // exist.
        for (int i = 0; i < m_activities.size(); ++i)
            col->addWidget(_activityRow(i));
    }
    return box;
}

QWidget* RaporExtraEditor::catatanSection()
{
    QWidget* box = section(QStringLiteral("catatanSection"));
    auto* col = static_cast<QVBoxLayout*>(box->layout());
    col->addWidget(heading(QStringLiteral("Catatan")));
    m_catatanCtl = new toolkit::TextArea(QString(), 3);
    m_catatanCtl->setObjectName(QStringLiteral("catatanField"));
    if (m_catatan)
        m_catatanCtl->setText(*m_catatan);
    m_catatanCtl->setEnabled(!m_locked);
    // Connected only after the stored note is set: buildPage makes the note box after the
    // sections, and a signal before that would send updateNoteBox to a null box. Emptying the
    // field leaves an empty text here, not none.
    connect(m_catatanCtl, &toolkit::TextArea::textChanged, this, [this](const QString& text) {
        m_catatan = text;
        updateNoteBox();
    });
    col->addWidget(m_catatanCtl);
    return box;
}

// ---- Loading ---------------------------------------------------------------------------------------

// The automatic counts only inform the attendance line; a failure leaves the line away.
QCoro::Task<> RaporExtraEditor::_loadAuto()
{
    QPointer<RaporExtraEditor> self(this);
    // A copy in the coroutine's frame, so that the service is still there if the page closes
    // during the wait.
    RaporService service = m_service;
    try {
        const RaporAttendance counts = co_await service._loadAttendance(m_config, m_student);
        if (!self)
            co_return;
        m_auto = counts;
        updateAutoLine();
    } catch (const std::exception&) {
    }
}

// ---- Reading the inputs ----------------------------------------------------------------------------

std::optional<double> RaporExtraEditor::_parseScore(const QString& text)
{
    QString t = text.trimmed();
    // A decimal comma is taken as a point: "85,5" gives 85.5. Text with both, such as "1,234.5",
    // turns into "1.234.5" and gives none.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> RaporExtraEditor::_parseInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Empty text, a negative number and one too large for int all give none, while "0" is a valid
    // count.
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::pair<double, int>> RaporExtraEditor::_classAverage(const QString& key) const
{
    double sum = 0;
    int count = 0;
    for (auto it = m_allExtras.cbegin(); it != m_allExtras.cend(); ++it) {
        // The student's own stored score is passed over because the typed one is added below;
        // otherwise the student would count twice.
        if (it.key() == m_student.id || !it->extraScores.contains(key))
            continue;
        sum += it->extraScores.value(key);
        ++count;
    }
    // With 80 and 90 stored for two others and 85 typed, this gives 255 / 3 = 85 over 3 students.
    // With the field emptied it is 170 / 2 = 85 over 2.
    if (const toolkit::TextField* field = m_scoreCtl.value(key))
        if (const std::optional<double> typed = _parseScore(field->text())) {
            // Counted through heldScore, the form in which _buildExtra keeps it, so the average
            // matches what a save would hold.
            sum += RaporExtra::heldScore(*typed);
            ++count;
        }
    // Nobody has a score yet, and dividing by zero has to be avoided.
    if (count == 0)
        return std::nullopt;
    return std::make_pair(sum / count, count);
}

QString RaporExtraEditor::_scoreInfo(const QString& key) const
{
    QStringList parts;
    if (const toolkit::TextField* field = m_scoreCtl.value(key))
        if (const std::optional<double> typed = _parseScore(field->text())) {
            // The words of the whole score the card prints for what is typed.
            const int whole = int(ArabicRapor::roundHalfUp(RaporExtra::heldScore(*typed)));
            parts << QStringLiteral("Terbilang: ") + ArabicRapor::toArabicWords(whole);
        }
    // One decimal with a comma: a sum of 253 over 3 students reads "Rata-rata kelas: 84,3 (3
    // siswa)". It also appears while the student's own field is empty, as long as others have a
    // score.
    if (const auto average = _classAverage(key))
        parts << QStringLiteral("Rata-rata kelas: ")
                     + QString::number(average->first, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))
                     + QStringLiteral(" (") + QString::number(average->second) + QStringLiteral(" siswa)");
    return parts.join(QStringLiteral(" • "));
}

QStringList RaporExtraEditor::_validateAll() const
{
    QStringList messages;
    // Only sections shown on this page are checked, so a gap in another section does not stop a
    // save that cannot fill it.
    if (m_sections.contains(kNilai))
        for (const RaporSubjectRow& row : m_extraRows) {
            const toolkit::TextField* field = m_scoreCtl.value(row.key);
            // An empty field and text that is no number are reported alike.
            if (!field || !_parseScore(field->text()))
                messages << QStringLiteral("• Nilai ") + row.name + QStringLiteral(" belum diisi");
        }
    if (m_sections.contains(kAbsen) && m_sakitCtl) {
        int given = 0;
        for (const toolkit::TextField* field : {m_sakitCtl, m_izinCtl, m_alpaCtl})
            given += _parseInt(field->text()) ? 1 : 0;
        // None given means automatic counts, all three mean manual ones. Sakit 2, Izin empty and
        // Alpa 0 make two given, as 0 counts, and are refused.
        if (given != 0 && given != 3)
            messages << QStringLiteral("• Lengkapi S/I/A ketiganya atau kosongkan semua");
    }
    if (m_sections.contains(kKarakter))
        for (const std::optional<QString>& mark : m_sikap)
            if (!mark || mark->isEmpty()) {
                messages << QStringLiteral("• Akhlak, kedisiplinan & kebersihan wajib diisi");
                // One message covers all three marks, so the first gap is enough.
                break;
            }
    if (m_sections.contains(kCatatan) && (!m_catatan || m_catatan->trimmed().isEmpty()))
        messages << QStringLiteral("• Catatan wajib diisi");
    return messages;
}

// The whole manual part from the inputs; what is none is left out of the row and keeps its stored
// value, while scores and activities are written whole.
RaporExtra RaporExtraEditor::_buildExtra() const
{
    RaporExtra extra = RaporExtra::empty(m_config.id, m_student.id);
    // The stored id is kept; without a stored part the id stays as empty() made it.
    if (m_stored)
        extra.id = m_stored->id;
    for (const RaporSubjectRow& row : m_extraRows) {
        if (const toolkit::TextField* field = m_scoreCtl.value(row.key)) {
            // A field that is shown but empty leaves the score out; the stored one does not come
            // back in its place.
            if (const std::optional<double> score = _parseScore(field->text()))
                extra.extraScores.insert(row.key, RaporExtra::heldScore(*score));
        } else if (m_stored && m_stored->extraScores.contains(row.key)) {
            // The scores section is not on this page: the stored score goes back as it was.
            extra.extraScores.insert(row.key, RaporExtra::heldScore(m_stored->extraScores.value(row.key)));
        }
    }
    // Taken from the members whether or not the section is shown, as the constructor filled them
    // from the stored part.
    extra.sikap1 = m_sikap[0];
    extra.sikap2 = m_sikap[1];
    extra.sikap3 = m_sikap[2];
    for (const ActEdit& act : m_activities) {
        const QString arab = act.arab.trimmed();
        // An activity is stored under its Arabic name, so one without it is left out.
        if (!arab.isEmpty())
            extra.activities << QMap<QString, QString>{{QStringLiteral("name"), arab},
                                                       {QStringLiteral("nilai"), act.nilai}};
    }
    extra.catatan = m_catatan;
    extra.keputusan = m_keputusan;
    extra.tanggalRapor = m_tanggalRapor;
    const auto count = [](const toolkit::TextField* field, std::optional<int> stored) {
        // Without a field the stored count is passed on; with one, what is typed decides, and an
        // empty field gives none.
        return field ? _parseInt(field->text()) : stored;
    };
    extra.sakitManual = count(m_sakitCtl, m_stored ? m_stored->sakitManual : std::nullopt);
    extra.izinManual = count(m_izinCtl, m_stored ? m_stored->izinManual : std::nullopt);
    extra.alpaManual = count(m_alpaCtl, m_stored ? m_stored->alpaManual : std::nullopt);
    extra.applied = m_applied;
    return extra;
}

// ---- Changes by the user ---------------------------------------------------------------------------

QCoro::Task<> RaporExtraEditor::_save()
{
    // Stops a second press during a save and any save of a locked page.
    if (m_saving || m_locked)
        co_return;
    QPointer<RaporExtraEditor> self(this);
    const QStringList messages = _validateAll();
    if (!messages.isEmpty()) {
        SnackBarHelper::error(this, QStringLiteral("Lengkapi dulu:\n") + messages.join(QLatin1Char('\n')));
        co_return;
    }
    RaporService service = m_service;
    // Testing one pointer is enough, as absenSection makes all three fields together.
    const bool countsEmpty = m_sakitCtl && m_sakitCtl->text().trimmed().isEmpty()
                             && m_izinCtl->text().trimmed().isEmpty() && m_alpaCtl->text().trimmed().isEmpty();
    // Emptied counts cannot travel in a save (empty values are left out): on a stored part they are
    // cleared on their own, and the card reads the automatic counts again.
    const bool resetCounts = m_sections == QSet<QString>{kAbsen} && countsEmpty && m_stored && !m_stored->id.isEmpty();
    // A reset starts from the stored part instead of the inputs, because only the counts are to
    // change. Stored counts of 2, 1 and 0 with all three fields emptied lead here.
    const RaporExtra extra = resetCounts ? *m_stored : _buildExtra();
    // Filled in by the write and read by the closing step; it lives in this coroutine, which waits
    // for the whole flow.
    RaporExtra result = extra;
    co_await writeFlow(this,
                       {.busy = [this](bool on) { setSaving(on); },
                        .failurePrefix = QStringLiteral("Gagal menyimpan: "),
                        .success = resetCounts ? QStringLiteral("Absen dikembalikan ke otomatis")
                                               : QStringLiteral("Isian rapor tersimpan"),
                        .then = [this, &result] { closeWith(result); }},
                       [&]() -> QCoro::Task<> {
                           if (resetCounts) {
                               co_await service.clearManualAttendance(extra.id);
                               // Only the id was sent, so the copy handed back is cleared by hand
                               // to match.
                               result.sakitManual.reset();
                               result.izinManual.reset();
                               result.alpaManual.reset();
                           } else {
                               // The page closes with what the service returns, not with what was
                               // sent.
                               result = co_await service.saveExtra(extra);
                           }
                       });
}

// The student's card from the unsaved inputs; not held back by missing decisions.
QCoro::Task<> RaporExtraEditor::_preview()
{
    // busyFlag below is given this same flag, so a second press during a running preview does
    // nothing.
    if (m_previewing)
        co_return;
    QPointer<RaporExtraEditor> self(this);
    RaporService service = m_service;
    QString year = m_config.academicYear;
    // The slash in the year is replaced first: year 2024/2025 and semester 1 end in
    // "_S1_2024-2025.pdf".
    const QString fileName = platform::safeFileName(
        QStringLiteral("Rapor_") + m_student.fullName + QStringLiteral("_S") + QString::number(m_config.semester)
        + QLatin1Char('_') + year.replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".pdf"));
    co_await writeFlow(this, {.busy = busyFlag(m_previewing), .failurePrefix = QStringLiteral("Gagal membuat PDF: ")},
                       [&]() -> QCoro::Task<> {
                           const std::optional<QByteArray> logo = co_await service.getLogoBytes();
                           if (!self)
                               co_return;
                           // The inputs are read here, after the logo has arrived, so typing done
                           // during that wait is included. That is also why the page must still
                           // exist at this point.
                           const RaporData data = co_await service.buildRapor(m_allExtras, m_config, _buildExtra(),
                                                                              m_student, m_waliKelasName);
                           if (!self)
                               co_return;
                           const QByteArray bytes = co_await RaporPdfRenderer::renderPdf(data, logo);
                           if (self)
                               co_await PdfReportActions::showPdfOptions(self, bytes, fileName);
                       });
}

void RaporExtraEditor::closeWith(const RaporExtra& extra)
{
    // The result travels as a QVariant, from which the page that opened this one has to take a
    // RaporExtra. Without a navigator the page stays open.
    if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
        navigator->pop(QVariant::fromValue(extra));
}

// ---- Drawing ---------------------------------------------------------------------------------------

void RaporExtraEditor::setSaving(bool saving)
{
    m_saving = saving;
    m_saveButton->setText(saving ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan Isian"));
    // The lock is tested again here so that the end of a save cannot enable the button on a locked
    // page.
    m_saveButton->setEnabled(!saving && !m_locked);
}

void RaporExtraEditor::updateScoreInfo(const QString& key)
{
    QLabel* label = m_scoreInfoLabel.value(key);
    if (!label)
        return;
    const QString info = _scoreInfo(key);
    label->setText(info);
    // Hidden when there is nothing to say, so that it takes no room under the field.
    label->setVisible(!info.isEmpty());
}

void RaporExtraEditor::updateAutoLine()
{
    // _loadAuto runs on every page, also on one without the attendance section, where this line
    // was never made.
    if (!m_autoLine)
        return;
    m_autoLine->setVisible(m_auto.has_value());
    if (m_auto)
        m_autoLine->setText(QStringLiteral("Otomatis presensi: S %1, I %2, A %3 — kosongkan ketiga kolom untuk "
                                           "kembali otomatis.")
                                .arg(m_auto->sakit)
                                .arg(m_auto->izin)
                                .arg(m_auto->alpa));
}

void RaporExtraEditor::updateNoteBox()
{
    const bool show = m_catatan && !m_catatan->trimmed().isEmpty();
    // A note of blanks alone counts as none, the same rule as in _validateAll.
    m_noteBox->setVisible(show);
    m_noteArabic->setText(show ? ArabicRapor::arabicNoteText(*m_catatan) : QString());
}

// The title is one line, cut with an ellipsis at the bar's width.
bool RaporExtraEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The bar's style gives the title its font only once it is shown: measure again then too.
    if (watched == m_titleLabel
        && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange
            || event->type() == QEvent::StyleChange || event->type() == QEvent::Show))
        elideTitle();
    // The event is passed on in every case; the filter only watches.
    return toolkit::Scaffold::eventFilter(watched, event);
}

void RaporExtraEditor::elideTitle()
{
    // The bar indents its title beside the back arrow.
    const int room = m_titleLabel->contentsRect().width() - std::max(0, m_titleLabel->indent());
    // QLabel reports a negative indent when none is set, which would add to the width; max counts
    // it as 0. With 300 pixels and an indent of 20, the title gets 280.
    const QString shown = m_titleLabel->fontMetrics().elidedText(m_title, Qt::ElideRight, room);
    // Setting the text can itself lead to another resize and so back here; skipping an unchanged
    // text ends that circle.
    if (m_titleLabel->text() != shown)
        m_titleLabel->setText(shown);
}
