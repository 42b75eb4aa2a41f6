/*
 * Asks what a card screen needs to know before a print and carries out the answer.
 * printCardDocument chains the steps: the profile choice, the caller's build, the action dialog,
 * then the preview or the save. A coroutine that touches its context widget after a suspension
 * takes a QPointer to it first, because the widget may be destroyed during the wait. The dialogs
 * answer through QDialog result codes, their own choices starting at 2 because 0 and 1 are
 * Rejected and Accepted. The id of the chosen profile is kept through AuthProvider, so that a
 * later opening can find the same profile again.
 */
#include "screens/shared/card_print_choices.h"

#include "config/theme.h"
#include "helpers/academic_year.h"
#include "helpers/failure_text.h"
#include "providers/auth_provider.h"
#include "services/admin_service.h"
#include "services/student_card_service.h"
#include "widgets/icon_view.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/dialogs.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

QStringList academicYearOptions()
{
    // The date comes from the platform clock service, so the list follows whatever clock the
    // services supply.
    const QDate today = platform::Services::clock().currentDate();
    bool ok = false;
    // The part before the slash is the start year: "2025/2026" gives 2025. On text that is no
    // number toInt yields 0 and the list would start at "-3/-2", so ok decides whether the
    // calendar year stands in.
    int base = academicYearOf(today).section(QLatin1Char('/'), 0, 0).toInt(&ok);
    if (!ok)
        base = today.year();
    QStringList years;
    // With base 2025 the entries run from "2022/2023" over "2025/2026" at index 3 to "2028/2029".
    for (int i = -3; i <= 3; ++i)
        years << QStringLiteral("%1/%2").arg(base + i).arg(base + i + 1);
    return years;
}

namespace {

// Puts the common margins and head on a bare dialog and returns its column layout, to which the
// caller appends the body and the buttons. The layout belongs to the dialog; a null icon leaves
// the title alone in the head row.
QVBoxLayout* dialogFrame(QDialog* dialog, const QString& title, const QString& name, toolkit::Icon icon)
{
    dialog->setObjectName(name);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    if (!icon.isNull()) {
        auto* mark = new QLabel;
        mark->setPixmap(toolkit::iconPixmap(icon, dialog->palette().color(QPalette::Highlight), 24));
        head->addWidget(mark);
    }
    head->addWidget(styledLabel(title, toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")), 1);
    layout->addLayout(head);
    // A floor that a caller may raise afterwards, as chooseCardAction does.
    dialog->setMinimumWidth(340);
    return layout;
}

// One profile of the choice, a list row: the school icon, the name as its title and the
// headmaster under it; the whole row takes the click and lights up under the pointer.
class ProfileOption : public QAbstractButton {
public:
    explicit ProfileOption(const InstitutionProfile& profile)
    {
        setObjectName(QStringLiteral("profileOption"));
        setProperty("profileName", profile.name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The visible name is drawn by a child label and the button's own text stays empty, so
        // assistive tools need the name set here.
        setAccessibleName(profile.name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(16);
        row->addWidget(new IconView(toolkit::Icon("school"), 24, AppTheme::primary()), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = styledLabel(profile.name, toolkit::TextStyle::TitleSmall, QStringLiteral("profileTitle"));
        name->setWordWrap(true);
        texts->addWidget(name);
        QLabel* head =
            styledLabel(profile.headmasterName, toolkit::TextStyle::BodySmall, QStringLiteral("profileSubtitle"));
        head->setWordWrap(true);
        toolkit::setSecondaryText(head);
        texts->addWidget(head);
        row->addLayout(texts, 1);
        // The icon and the labels cover the button and would take the mouse themselves; made
        // transparent, they let hover, press and click reach the row. This has to follow
        // addLayout, which is what makes the two labels children of the button that findChildren
        // can see.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The size questions are answered by the inner layout. The height for a width matters because
    // both labels wrap: a long name in a narrow dialog needs a taller row.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    // Paints just the highlight, as the icon and the texts are child widgets drawn over it. A
    // pressed row gets alpha 40, a hovered or focused one 20, so the keyboard position shows as
    // well.
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse() && !isDown() && !hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor shade = AppTheme::primary();
        shade.setAlpha(isDown() ? 40 : 20);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(rect(), 8, 8);
    }
    // The highlight depends on underMouse, so entering and leaving each ask for a repaint; without
    // it the shade could lag behind the pointer.
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

} // namespace

// An empty optional means that the read failed; a read that found no classes gives an empty list
// instead, so the caller can tell the two apart.
QCoro::Task<std::optional<QList<ClassModel>>> loadCardClasses(QWidget* context)
{
    QPointer<QWidget> guard(context);
    try {
        AdminService admin;
        co_return co_await admin.getClasses();
    } catch (const std::exception& e) {
        if (guard)
            SnackBarHelper::error(context, QStringLiteral("Gagal memuat kelas: ") + failureText(e));
    }
    co_return std::nullopt;
}

namespace {

// The profiles' choice as the dialog makes it; none when dismissed or `context` closed.
QCoro::Task<std::optional<InstitutionProfile>> askInstitutionProfile(QWidget* context)
{
    QPointer<QWidget> guard(context);
    AdminService admin;
    const QList<InstitutionProfile> profiles = co_await admin.getInstitutionProfiles();
    if (!guard)
        co_return std::nullopt;
    if (profiles.isEmpty()) {
        SnackBarHelper::error(context, QStringLiteral("Buat profil instansi dulu di menu Profil Instansi"));
        co_return std::nullopt;
    }
    // With a single profile there is nothing to ask, yet selectInstitutionProfile still remembers
    // it.
    if (profiles.size() == 1)
        co_return profiles.first();

    auto* dialog = new QDialog;
    QVBoxLayout* layout =
        dialogFrame(dialog, QStringLiteral("Pilih Profil Instansi"), QStringLiteral("profileDialog"), toolkit::Icon());
    auto* options = new QVBoxLayout;
    options->setSpacing(0);
    layout->addLayout(options);
    for (int i = 0; i < profiles.size(); ++i) {
        auto* option = new ProfileOption(profiles[i]);
        // Row i closes the dialog with i + 2: the third profile, i = 2, ends it with 4 and is read
        // back below as profiles[2]. The index is captured by value because the loop is over long
        // before a click.
        QObject::connect(option, &QAbstractButton::clicked, dialog, [dialog, i] { dialog->done(i + 2); });
        options->addWidget(option);
    }
    auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    const int result = co_await toolkit::showDialog(context, dialog);
    // "Batal" and Escape reject with 0, which falls under the lower bound; the upper bound keeps
    // the index inside the list.
    if (!guard || result < 2 || result - 2 >= profiles.size())
        co_return std::nullopt;
    co_return profiles[result - 2];
}

} // namespace

QCoro::Task<std::optional<InstitutionProfile>> selectInstitutionProfile(QWidget* context)
{
    QPointer<QWidget> guard(context);
    std::optional<InstitutionProfile> profile = co_await askInstitutionProfile(context);
    // A dismissed dialog stores nothing, so the profile remembered earlier stays the remembered
    // one.
    if (guard && profile)
        toolkit::read<AuthProvider>().rememberChoice(RememberedChoices::kCardProfile, profile->id);
    co_return profile;
}

QCoro::Task<std::optional<InstitutionProfile>> rememberedInstitutionProfile(QWidget* context)
{
    QPointer<QWidget> guard(context);
    const std::optional<QString> id = toolkit::read<AuthProvider>().recallChoice(RememberedChoices::kCardProfile);
    if (!id)
        co_return std::nullopt;
    try {
        AdminService admin;
        const QList<InstitutionProfile> profiles = co_await admin.getInstitutionProfiles();
        // Just the id is remembered, so the name and the other fields come from this fresh list.
        // The guard is tested after the read because the context may have closed during it.
        for (const InstitutionProfile& profile : profiles)
            if (guard && profile.id == *id)
                co_return profile;
    } catch (const std::exception&) {
        // Unread, the choice starts empty as on a first opening.
    }
    co_return std::nullopt;
}

QCoro::Task<CardAction> chooseCardAction(QWidget* context, QString message)
{
    auto* dialog = new QDialog;
    QVBoxLayout* layout =
        dialogFrame(dialog, QStringLiteral("Kartu Siswa"), QStringLiteral("cardActionDialog"), toolkit::Icon("badge"));
    layout->addWidget(styledLabel(message, toolkit::TextStyle::BodyMedium, QStringLiteral("dialogMessage")));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* download =
        new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("download"), QStringLiteral("Download PDF"));
    download->setObjectName(QStringLiteral("downloadButton"));
    // The doubled ampersand shows as one; a single one would be taken as the mark of a keyboard
    // mnemonic.
    auto* preview =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("print"), QStringLiteral("Lihat && Cetak"));
    preview->setObjectName(QStringLiteral("previewButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The codes 2 and 3 stay clear of Rejected and Accepted, so "Batal" or Escape ends as
    // CardAction::None.
    QObject::connect(download, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    QObject::connect(preview, &QPushButton::clicked, dialog, [dialog] { dialog->done(3); });
    // The casts give the braced list one element type, which the loop needs because the buttons
    // are of different classes.
    for (QPushButton* button :
         {static_cast<QPushButton*>(cancel), static_cast<QPushButton*>(download), static_cast<QPushButton*>(preview)})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(480);
    const int result = co_await toolkit::showDialog(context, dialog);
    co_return result == 2 ? CardAction::Download : result == 3 ? CardAction::Preview : CardAction::None;
}

QCoro::Task<> runCardAction(QWidget* context, CardAction action, QByteArray pdf, QString fileName)
{
    QPointer<QWidget> guard(context);
    if (action == CardAction::Preview) {
        co_await StudentCardService::previewPdf(std::move(pdf));
    } else if (action == CardAction::Download) {
        // The save goes on when the context closes meanwhile; just the notice with the path
        // depends on the guard.
        const QString path = co_await StudentCardService::savePdf(std::move(pdf), std::move(fileName));
        if (guard)
            SnackBarHelper::success(context, QStringLiteral("Tersimpan di:\n") + path);
    }
}

QCoro::Task<> printCardDocument(QWidget* context, CardDocumentBuild build, QString message, QString fileName)
{
    QPointer<QWidget> guard(context);
    // The body captures the parameters by reference. That holds because they live in this
    // coroutine's frame, which stays until the awaited writeFlow has finished.
    co_await writeFlow(context, {.failurePrefix = QStringLiteral("Gagal cetak kartu: ")}, [&]() -> QCoro::Task<> {
        const std::optional<InstitutionProfile> profile = co_await selectInstitutionProfile(context);
        if (!profile || !guard)
            co_return;
        // The document is built before the action is asked for, so a failed build is reported
        // without that dialog, and "Batal" there discards a finished PDF.
        const QByteArray pdf = co_await build(*profile);
        if (!guard)
            co_return;
        const CardAction action = co_await chooseCardAction(context, message);
        if (guard)
            co_await runCardAction(context, action, pdf, fileName);
    });
}

QScrollArea* cardScrollArea(QWidget* content, const QString& name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the content follow the width of the area; with the horizontal bar off, anything wider
    // could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

// Each blank becomes its own underscore: "Kelas 7 A" gives "kelas_7_a".
QString cardNamePart(const QString& text) { return text.toLower().replace(QLatin1Char(' '), QLatin1Char('_')); }

toolkit::DropDown* academicYearField(const QString& label, const QString& current)
{
    auto* year = new toolkit::DropDown(label);
    year->setObjectName(QStringLiteral("yearField"));
    const QStringList years = academicYearOptions();
    year->addItems(years);
    // A year outside the seven has index -1, which leaves the field without a choice.
    year->setCurrentIndex(int(years.indexOf(current)));
    return year;
}
