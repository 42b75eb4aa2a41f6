// Pictures of every styled widget, a notice of each kind and a toast over a dialog, saved under
// <build>/screenshots/ to look at.
#include "theme_fixture.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "toolkit/dialogs.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/linear_progress.h"
#include "toolkit/widgets/navigation_bar.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"
#include "widgets/notifications_helper.h"
#include "widgets/snackbar_helper.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace toolkit;
using testing_support::saveGrab;
using testing_support::settle;

namespace {

// The label is made without a parent and gets one from the widget whose layout it is added to, so
// a caption that is never put into a layout is deleted by nobody.
QLabel* caption(const QString& text, TextStyle style = TextStyle::TitleMedium)
{
    auto* label = new QLabel(text);
    setTextStyle(label, style);
    return label;
}

// Adding `content` to the card's column hands the layout to the card and reparents the widgets
// already in it, so callers can fill a loose layout first. The layout must not have a parent yet,
// because Qt refuses to add one that belongs elsewhere.
Card* section(const QString& title, QLayout* content)
{
    auto* card = new Card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    column->addWidget(caption(title));
    column->addLayout(content);
    return card;
}

struct GalleryTest : ThemedTest {};

// The test builds one long page, shows it and saves it twice, at the top and scrolled down. It
// compares nothing itself; the pictures are the result.
TEST_F(GalleryTest, EveryStyledWidget)
{
    // The window lives on the stack and becomes the owner of the scaffold through `outer`, so what
    // hangs below it goes when the test returns and needs no delete.
    QWidget window;
    window.resize(760, 1500);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* scaffold = new Scaffold;
    auto* appBar = new AppBar(QStringLiteral("Data Siswa"));
    appBar->setLeading(AppBar::Leading::Back);
    appBar->addAction(Icon("search"), QStringLiteral("Cari"));
    appBar->addAction(Icon("refresh"), QStringLiteral("Muat ulang"));
    appBar->addAction(Icon("more_vert"), QStringLiteral("Lainnya"));
    auto* tabs = new TabBar({QStringLiteral("Aktif"), QStringLiteral("Lulus"), QStringLiteral("Pindah")});
    appBar->setBottom(tabs);
    scaffold->setAppBar(appBar);

    auto* body = new QScrollArea;
    // Lets the scroll area stretch `content` to the width of its viewport. Without it the page
    // would keep its own size hint and the cards would not follow the window.
    body->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 0, 90);
    column->setSpacing(0);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(14);
    auto* name = new TextField(QStringLiteral("Nama lengkap"));
    name->setPrefixIcon(Icon("search"));
    name->setText(QStringLiteral("Ahmad Fauzi"));
    // Left without text and without focus, as the counterpart of `focused`, which has no text
    // either but holds the keyboard focus when the picture is taken.
    auto* empty = new TextField(QStringLiteral("NISN"));
    empty->setHint(QStringLiteral("10 digit"));
    auto* focused = new TextField(QStringLiteral("Email"));
    focused->setHint(QStringLiteral("nama@sekolah.sch.id"));
    auto* error = new TextField(QStringLiteral("Kata sandi"));
    error->setPasswordMode(true);
    error->setText(QStringLiteral("12345"));
    // The error is set by hand and no validation runs here: "12345" has five characters, one fewer
    // than the message asks for, so the picture stays believable.
    error->setErrorText(QStringLiteral("Minimal 6 karakter"));
    auto* plain = new TextField;
    plain->setHint(QStringLiteral("Tanpa label, dengan petunjuk"));
    auto* disabled = new TextField(QStringLiteral("Dinonaktifkan"));
    disabled->setText(QStringLiteral("Tidak bisa diubah"));
    disabled->setEnabled(false);
    auto* dropDown = new DropDown(QStringLiteral("Kelas"));
    dropDown->addItems({QStringLiteral("7A"), QStringLiteral("7B"), QStringLiteral("8A")});
    auto* dropEmpty = new DropDown(QStringLiteral("Semester"));
    dropEmpty->addItems({QStringLiteral("Ganjil"), QStringLiteral("Genap")});
    // Index -1 means no choice, which shows the drop-down in its empty state beside the one above.
    // A QComboBox selects its first item when items are added to an empty box, so the index has to
    // be cleared after addItems.
    dropEmpty->setCurrentIndex(-1);
    // The element type is spelled out because a braced list that mixes TextField and DropDown
    // pointers has no common type to deduce. The order of the list is the order on the page.
    for (QWidget* w :
         std::initializer_list<QWidget*>{name, empty, focused, error, plain, disabled, dropDown, dropEmpty})
        fields->addWidget(w);
    column->addWidget(section(QStringLiteral("Isian"), fields));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(new FilledButton(QStringLiteral("Simpan")));
    buttons->addWidget(new Button(Button::Kind::Elevated, Icon("add"), QStringLiteral("Tambah")));
    buttons->addWidget(new OutlinedButton(QStringLiteral("Ekspor")));
    buttons->addWidget(new TextButton(QStringLiteral("Batal")));
    auto* off = new FilledButton(QStringLiteral("Nonaktif"));
    off->setEnabled(false);
    buttons->addWidget(off);
    // The stretch takes the width that is left over, so the buttons keep their own widths at the
    // left instead of being spread over the card.
    buttons->addStretch();
    column->addWidget(section(QStringLiteral("Tombol"), buttons));

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(new Chip(QStringLiteral("Semua")));
    auto* selected = new Chip(QStringLiteral("Hadir"));
    selected->setSelected(true);
    chips->addWidget(selected);
    chips->addWidget(new Chip(QStringLiteral("Izin")));
    auto* chipOff = new Chip(QStringLiteral("Alpa"));
    chipOff->setEnabled(false);
    chips->addWidget(chipOff);
    chips->addStretch();
    column->addWidget(section(QStringLiteral("Pilihan"), chips));

    auto* others = new QVBoxLayout;
    others->setSpacing(12);
    auto* switches = new QHBoxLayout;
    auto* on = new Switch;
    on->setChecked(true);
    switches->addWidget(on);
    switches->addWidget(caption(QStringLiteral("Terjemahan daring"), TextStyle::BodyMedium));
    switches->addSpacing(24);
    switches->addWidget(new Switch);
    auto* note = caption(QStringLiteral("Mati"), TextStyle::BodyMedium);
    setSecondaryText(note);
    switches->addWidget(note);
    switches->addStretch();
    others->addLayout(switches);
    auto* boxes = new QHBoxLayout;
    auto* ticked = new CheckBox(QStringLiteral("Ingat password"));
    ticked->setChecked(true);
    boxes->addWidget(ticked);
    boxes->addWidget(new CheckBox(QStringLiteral("Tidak dicentang")));
    boxes->addStretch();
    others->addLayout(boxes);
    others->addWidget(new Divider);
    auto* half = new LinearProgress;
    half->setValue(0.4);
    others->addWidget(half);
    // No value is set, so this bar shows the state a new LinearProgress starts in, next to one
    // that stands at 0.4. The two circles below are paired the same way.
    others->addWidget(new LinearProgress);
    auto* circles = new QHBoxLayout;
    auto* quarter = new CircularProgress;
    quarter->setValue(0.7);
    circles->addWidget(quarter);
    circles->addWidget(new CircularProgress);
    circles->addStretch();
    others->addLayout(circles);
    column->addWidget(section(QStringLiteral("Lainnya"), others));

    auto* table = new QTableWidget(12, 3);
    table->setHorizontalHeaderLabels({QStringLiteral("NISN"), QStringLiteral("Nama"), QStringLiteral("Kelas")});
    // Rows and columns are counted from 1 in the text: cell (0, 0) reads "Baris 1 / 1" and the
    // last cell, (11, 2), reads "Baris 12 / 3". The table takes ownership of the items.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 3; ++c)
            table->setItem(r, c, new QTableWidgetItem(QStringLiteral("Baris %1 / %2").arg(r + 1).arg(c + 1)));
    table->setAlternatingRowColors(true);
    table->setFixedHeight(220);
    auto* tableBox = new QVBoxLayout;
    tableBox->addWidget(table);
    column->addWidget(section(QStringLiteral("Tabel"), tableBox));
    column->addStretch();
    // Comes after `content` has received its layout: a QScrollArea does not show a widget whose
    // layout is added only after setWidget. The scroll area owns `content` from here on.
    body->setWidget(content);
    scaffold->setBody(body);

    auto* nav = new NavigationBar;
    nav->addDestination(Icon("menu"), QStringLiteral("Beranda"));
    nav->addDestination(Icon("search"), QStringLiteral("Cari"));
    nav->addDestination(Icon("edit"), QStringLiteral("Catatan"));
    scaffold->setBottomNavigationBar(nav);
    scaffold->setFloatingActionButton(new FloatingActionButton(Icon("add"), QStringLiteral("Tambah Siswa"), true));
    outer->addWidget(scaffold);
    window.show();
    focused->setFocus();
    settle(400); // the focused field's label has risen (an animation with no state to wait for)
    saveGrab(&window, QStringLiteral("theme_gallery"));

    // The scroll bar clamps the value to its range, so on a page with less than 120 pixels to
    // scroll the picture would show the end of the page.
    body->verticalScrollBar()->setValue(120);
    testing_support::runPosted();
    saveGrab(&window, QStringLiteral("theme_gallery_scrolled"));
}

// One window passes through a chain of stages, and each stage takes its own layer away before the
// next picture. Leaving out a hideCurrent, reject or close would let that layer show up in the
// pictures that follow.
TEST_F(GalleryTest, DialogSheetMenuNoticesAndToast)
{
    QWidget window;
    window.resize(720, 640);
    auto* scaffold = new Scaffold;
    scaffold->setAppBar(new AppBar(QStringLiteral("Kelas")));
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    auto* card = new Card;
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->addWidget(caption(QStringLiteral("Kelas 7A")));
    bodyLayout->addWidget(card);
    bodyLayout->addStretch();
    scaffold->setBody(body);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    // The overlay wraps the scaffold and goes into the window in its place. It also has to exist
    // before the toast further down is posted, since a toast posted while no overlay listens is
    // lost.
    auto* overlay = new AppNotificationOverlay(scaffold);
    outer->addWidget(overlay);
    window.show();
    testing_support::runPosted();

    // The pointer type is spelled out so that each helper is taken in its form with exactly two
    // parameters; default arguments would not make a longer one fit. No notice is hidden between
    // rounds, because a new one replaces the one shown.
    for (auto [name, show] : std::initializer_list<std::pair<const char*, void (*)(QWidget*, const QString&)>>{
             {"error", SnackBarHelper::error},
             {"success", SnackBarHelper::success},
             {"warning", SnackBarHelper::warning},
             {"info", SnackBarHelper::info}}) {
        show(scaffold, QStringLiteral("Gagal menyimpan: Data yang sama sudah tersimpan; NISN ini sudah dipakai siswa "
                                      "lain di kelas yang sama (%1)")
                           .arg(QString::fromLatin1(name)));
        testing_support::runPosted();
        saveGrab(&window, QStringLiteral("notice_%1").arg(QString::fromLatin1(name)));
    }
    SnackBarHelper::success(scaffold, QStringLiteral("Siswa berhasil ditambahkan"));
    testing_support::runPosted();
    saveGrab(&window, QStringLiteral("notice_short"));
    // Without this the short notice would still be on screen in the pictures of the dialog.
    NoticeHost::hideCurrent(&window);

    auto* dialog = new QDialog;
    auto* dialogLayout = new QVBoxLayout(dialog);
    dialogLayout->setContentsMargins(24, 24, 24, 20);
    dialogLayout->setSpacing(16);
    dialogLayout->addWidget(caption(QStringLiteral("Tambah Kelas"), TextStyle::HeadlineSmall));
    dialogLayout->addWidget(new TextField(QStringLiteral("Nama kelas")));
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(new TextButton(QStringLiteral("Batal")));
    actions->addWidget(new FilledButton(QStringLiteral("Simpan")));
    dialogLayout->addLayout(actions);
    dialog->setMinimumWidth(400);
    // The call returns while the dialog is still open, which lets the lines below put a notice and
    // a toast over it. The dialog ends at the reject() further down.
    auto result = showDialog(&window, dialog);
    testing_support::runPosted();
    // The notice is asked for through the dialog but hidden through the window two steps later, so
    // both have to lead to the same current notice.
    SnackBarHelper::info(dialog, QStringLiteral("Pilih siswa dan isi catatan"));
    testing_support::runPosted();
    saveGrab(&window, QStringLiteral("notice_over_dialog"));
    NoticeHost::hideCurrent(&window);
    // A posted toast arrives in a later turn of the event loop, so the picture has to wait for
    // runPosted.
    AppNotificationService::success(QStringLiteral("Login berhasil"), QStringLiteral("Selamat datang"));
    testing_support::runPosted();
    saveGrab(&window, QStringLiteral("toast_over_dialog"));
    dialog->reject();
    testing_support::runPosted();
    // Closes the toast now instead of waiting for its time to run out, which keeps it off the
    // bottom sheet's picture.
    for (QWidget* toast : overlay->toasts())
        ToastLayer::close(toast);

    auto* sheet = new QDialog;
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(24, 28, 24, 24);
    sheetLayout->addWidget(caption(QStringLiteral("Pilih Aksi"), TextStyle::TitleLarge));
    sheetLayout->addWidget(new Divider);
    sheetLayout->addWidget(new TextButton(QStringLiteral("Edit data")));
    sheetLayout->addWidget(new TextButton(QStringLiteral("Hapus")));
    auto sheetResult = showBottomSheet(&window, sheet);
    testing_support::runPosted();
    saveGrab(&window, QStringLiteral("bottom_sheet"));
    sheet->reject();
    testing_support::runPosted();

    // Declared after the window, so it is destroyed before it. That is the order a stack object
    // needs if the window is its parent.
    PopupMenu menu(&window);
    menu.addItem(QStringLiteral("Edit"), Icon("edit"));
    menu.addItem(QStringLiteral("Hapus"), Icon("delete"));
    menu.addItem(QStringLiteral("Muat ulang"));
    auto chosen = menu.open(scaffold->appBar());
    testing_support::runPosted();
    // The menu is grabbed itself, since an open popup is a window of its own and would be absent
    // from a grab of `window`.
    saveGrab(&menu, QStringLiteral("popup_menu"));
    menu.close();
    testing_support::runPosted();

    auto* drop = new DropDown(QStringLiteral("Kelas"));
    drop->addItems({QStringLiteral("7A"), QStringLiteral("7B"), QStringLiteral("8A")});
    // The card has index 0 and the stretch index 1, so inserting at 1 puts the drop-down between
    // them and moves the stretch to 2.
    bodyLayout->insertWidget(1, drop);
    testing_support::runPosted();
    drop->showPopup();
    testing_support::runPosted();
    // The list opens in its own top-level window, reached here from the combo box's view. Grabbing
    // `window` would show the closed drop-down alone.
    saveGrab(drop->comboBox()->view()->window(), QStringLiteral("drop_down_menu"));
    drop->comboBox()->hidePopup();

    scaffold->setDrawer(new QLabel(QStringLiteral("  Menu")));
    scaffold->openDrawer();
    // The panel slides in, and its x() becomes 0 when its left edge meets that of its parent. A
    // grab before that would catch it halfway; a drawer that has no parent yet counts as not open.
    testing_support::waitUntil([&] {
        QWidget* panel = scaffold->drawer()->parentWidget();
        return panel && panel->x() == 0;
    });
    saveGrab(&window, QStringLiteral("drawer"));
}

} // namespace
