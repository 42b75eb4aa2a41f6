// The shared parts that hold text, sized from it: a label that keeps to its lines breaks between
// words and shows itself whole in a tooltip when cut; a resizable table's rows grow with their
// text and its columns are as wide as their headers until dragged; a drop-down's placeholder does not
// sit under its label, its long value ends in "…", and it can be as wide as its longest entry; a
// form's fields scroll instead of being squeezed; a check box's long label is cut, not scrolled;
// a dialog can take a share of its window; a list leaves room under its last row for the
// floating button; a quick action is wide enough for its longest word.
#include "widgets/dashboard_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/form_dialog.h"
#include "widgets/resizable_table.h"
#include "widgets/styled_label.h"

#include "app_support/layout_checks.h"
#include "app_support/user_input.h"
#include "config/theme.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

void applyLook()
{
    static const bool done = [] {
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        return true;
    }();
    (void)done;
}

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override { applyLook(); }
};

TEST_F(TextFitTest, AnElidedLabelBreaksBetweenWordsAndShowsItselfWholeWhenCut)
{
    const struct {
        const char* text;
        int maxLines;
        int width; // in widths of "M" of the label's font
        bool breakWithin;
        QStringList lines; // "…" marks a line that is cut
        bool cut;
    } cases[] = {
        // One word wider than the line is cut on its own line, never split in two.
        {"Perkembangan", 2, 6, false, {"…"}, true},
        // Words go whole onto the next line.
        {"Rekap Siswa Bermasalah", 2, 10, false, {"Rekap Siswa", "Bermasalah"}, false},
        // The last line takes the rest and ends in "…".
        {"Rekap Siswa Bermasalah & Prestasi", 2, 10, false, {"Rekap Siswa", "…"}, true},
        {"Serah Terima", 1, 5, false, {"…"}, true},
        {"Setoran SPP", 1, 40, false, {"Setoran SPP"}, false},
        // A code in a narrow cell goes on over the next line when told.
        {"BAR7", 2, 2, true, {"BA", "R7"}, false},
    };
    for (const auto& c : cases) {
        ElidedLabel label(QString::fromUtf8(c.text), c.maxLines);
        label.setBreakWithinWords(c.breakWithin);
        label.ensurePolished();
        const int width = c.width * QFontMetrics(label.font()).horizontalAdvance(QLatin1Char('M'));
        const QStringList lines = label.linesFor(width);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.text << ": " << lines.join('|').toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (c.lines[i] == QStringLiteral("…"))
                EXPECT_TRUE(lines[i].endsWith(QStringLiteral("…"))) << c.text << ": " << lines[i].toStdString();
            else if (!c.breakWithin)
                EXPECT_EQ(lines[i], c.lines[i]) << c.text;
            EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(lines[i]), width) << c.text;
        }
        EXPECT_EQ(label.isElidedAt(width), c.cut) << c.text;

        // Shown at that width, the tooltip holds the whole text exactly while it is cut.
        label.resize(width + label.contentsMargins().left() + label.contentsMargins().right(),
                     label.heightForWidth(width) + 2);
        label.show();
        ts::saveGrab(&label, QStringLiteral("elided_label_%1").arg(QString::fromUtf8(c.text).left(8)));
        EXPECT_EQ(label.toolTip(), c.cut ? QString::fromUtf8(c.text) : QString()) << c.text;
        EXPECT_TRUE(ts::textFitsOrElides(&label));
        label.resize(4000, label.height());
        EXPECT_TRUE(label.toolTip().isEmpty()) << c.text;
    }
    // A tooltip of the caller's own stays.
    ElidedLabel own(QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), 1);
    own.setToolTip(QStringLiteral("Buka rekap"));
    own.resize(40, 20);
    own.show();
    own.grab();
    EXPECT_EQ(own.toolTip(), "Buka rekap");
}

TEST_F(TextFitTest, TableRowsGrowWithTheirTextAndColumnsFollowADragBelowTheirHeaders)
{
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    using A = ResizableTable::Alignments;
    // Two month columns 20 wide, as the fee archive's; a description column of three lines.
    ResizableTable table(QStringLiteral("fit_col_widths"), {{QStringLiteral("No"), 20, A::center},
                                                            {QStringLiteral("Ags"), 20, A::center},
                                                            {QStringLiteral("Sep"), 20, A::center},
                                                            {QStringLiteral("Keterangan"), 145, A::left}});
    table.addHeader();
    auto* description = styledElidedLabel(QStringLiteral("Pembayaran gaji guru honorer bulan Maret beserta tunjangan "
                                                         "transport dan makan siang untuk tiga minggu"),
                                          toolkit::TextStyle::BodySmall, QStringLiteral("description"), 3);
    QWidget* tall =
        table.addStrip({styledLabel("1", toolkit::TextStyle::BodySmall), nullptr, nullptr, description}, Qt::white);
    QWidget* plain = table.addStrip({styledLabel("2", toolkit::TextStyle::BodySmall)}, Qt::white);
    table.show();
    ASSERT_TRUE(ts::waitUntil([&] { return description->isVisible() && description->width() > 0; }));
    ts::saveGrab(&table, QStringLiteral("resizable_table_fit"));

    // The stored widths stay as they are; the month columns are drawn as wide as "Ags" and "Sep".
    EXPECT_EQ(table.widths(), QList<double>({20, 20, 20, 145}));
    EXPECT_GT(table.drawnWidth(1), 20);
    EXPECT_TRUE(ts::labelsFitOrElide(&table));
    // The three lines fit their row, which is taller than the 34 of a one-line row, and no row
    // lies over another.
    EXPECT_EQ(description->linesFor(description->contentsRect().width()).size(), 3);
    EXPECT_GE(description->height(), 3 * QFontMetrics(description->font()).height());
    EXPECT_GT(tall->height(), 34);
    EXPECT_EQ(plain->height(), 34);
    EXPECT_TRUE(ts::siblingsApart(&table));
    // A drag starts from the width the column is drawn at: the first pixels narrow it at once,
    // below its header's width too (the header then ends in "…"), down to 8.
    const int drawn = table.drawnWidth(1);
    table.beginDrag(1);
    table.dragBy(1, -3);
    EXPECT_EQ(table.drawnWidth(1), drawn - 3);
    table.dragBy(1, -1000);
    table.endDrag();
    EXPECT_EQ(table.widths().at(1), 8);
    EXPECT_EQ(table.drawnWidth(1), 8);
    EXPECT_TRUE(ts::labelsFitOrElide(&table));
    // A column the user has not dragged keeps its header whole.
    EXPECT_GT(table.drawnWidth(2), 20);
}

TEST_F(TextFitTest, ADropDownsPlaceholderLiftsItsLabelALongValueEndsInAnEllipsisAndItCanFitItsEntries)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* classes = new toolkit::DropDown(QStringLiteral("Kelas"));
    classes->comboBox()->setPlaceholderText(QStringLiteral("Pilih kelas"));
    classes->addItem(QStringLiteral("7A"), QStringLiteral("a"));
    classes->setCurrentIndex(-1);
    column->addWidget(classes);
    auto* books = new toolkit::DropDown(QStringLiteral("Pilih Buku"));
    const QString longName = QStringLiteral("Pendidikan Agama Islam dan Budi Pekerti untuk SMP Kelas VII (PAI)");
    books->addItem(longName, QStringLiteral("b"));
    books->setCurrentIndex(0);
    column->addWidget(books);
    auto* status = new toolkit::DropDown;
    for (const char* key : {"Hadir", "Hadir_tidak_lengkap", "Izin"})
        status->addItem(QString::fromLatin1(key));
    status->comboBox()->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    status->setCurrentIndex(1);
    column->addWidget(status, 0, Qt::AlignLeft);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(ts::waitUntil([&] { return status->isVisible() && books->width() > 0; }));
    window.grab();
    ts::saveGrab(&window, QStringLiteral("drop_down_fit"));

    // The label stands above the placeholder, not in the same place.
    EXPECT_TRUE(classes->isLabelFloating());
    // The book's name is cut with "…" in the field and reads whole in the tooltip and the list.
    EXPECT_EQ(books->comboBox()->toolTip(), longName);
    const int entry = books->comboBox()->view()->sizeHintForColumn(0);
    books->showPopup();
    ASSERT_TRUE(ts::waitUntil([&] { return books->comboBox()->view()->isVisible(); }));
    EXPECT_GE(books->comboBox()->view()->width(), entry);
    books->comboBox()->hidePopup();
    // The open list lines up with its field: its panel starts at the field's left edge, just under
    // it, and is at least as wide as the field.
    for (toolkit::DropDown* field : {classes, status}) {
        field->showPopup();
        QWidget* popup = field->comboBox()->view()->window();
        ASSERT_TRUE(ts::waitUntil([&] { return popup->isVisible(); }));
        const QRect panel(popup->mapToGlobal(popup->contentsRect().topLeft()), popup->contentsRect().size());
        const QRect box = field->containerRect().toAlignedRect();
        const QPoint fieldTopLeft = field->mapToGlobal(box.topLeft());
        EXPECT_EQ(panel.left(), fieldTopLeft.x());
        EXPECT_GE(panel.top(), fieldTopLeft.y() + box.height() - 1);
        EXPECT_LE(panel.top(), fieldTopLeft.y() + box.height() + 2);
        EXPECT_GE(panel.width(), box.width());
        field->comboBox()->hidePopup();
        ASSERT_TRUE(ts::waitUntil([&] { return !popup->isVisible(); }));
    }
    // The status field is as wide as "Hadir_tidak_lengkap" and its decoration.
    const QFontMetrics metrics(status->comboBox()->font());
    EXPECT_GE(status->comboBox()->width(), metrics.horizontalAdvance(QStringLiteral("Hadir_tidak_lengkap")));
    EXPECT_TRUE(status->comboBox()->toolTip().isEmpty());
}

// An amount field's "Rp " stands inside it, before the typed digits, once the label is up: the
// digits start after it, and nothing stands beside the field.
TEST_F(TextFitTest, AnAmountFieldsPrefixStandsInsideItBeforeTheTypedText)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* amount = new toolkit::TextField(QStringLiteral("Nominal satuan (Rp)"));
    amount->setPrefixText(QStringLiteral("Rp "));
    column->addWidget(amount);
    auto* plain = new toolkit::TextField(QStringLiteral("Jumlah"));
    column->addWidget(plain);
    window.resize(320, 200);
    window.show();
    ASSERT_TRUE(ts::waitUntil([&] { return amount->isVisible() && amount->width() > 0; }));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(amount->lineEdit(), QStringLiteral("5000")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(plain->lineEdit(), QStringLiteral("3")));
    ASSERT_TRUE(ts::waitUntil([&] { return amount->isLabelFloating() && plain->isLabelFloating(); }));
    ts::saveGrab(&window, QStringLiteral("amount_prefix"));

    const int prefix = QFontMetrics(amount->lineEdit()->font()).horizontalAdvance(QStringLiteral("Rp "));
    EXPECT_GE(amount->lineEdit()->x(), plain->lineEdit()->x() + prefix);
    EXPECT_EQ(amount->width(), plain->width());
    // Where the prefix stands, the field draws ink; the plain field's text begins there instead.
    const auto inkLeftOfText = [](toolkit::TextField* field) {
        const QImage image = field->grab().toImage();
        const QRect edit = field->lineEdit()->geometry();
        int ink = 0;
        for (int x = 2; x < edit.left(); ++x)
            for (int y = edit.top(); y <= edit.bottom(); ++y)
                if (qGray(image.pixel(x * image.width() / field->width(), y * image.height() / field->height())) < 160)
                    ++ink;
        return ink;
    };
    EXPECT_GT(inkLeftOfText(amount), 0);
    EXPECT_EQ(inkLeftOfText(plain), 0);
    EXPECT_EQ(amount->lineEdit()->text(), QStringLiteral("5000"));
}

// A label longer than its field ends in "…" inside the text's room while it rests in the field,
// as it does risen: nothing of it is drawn in the field's end padding, cut by the edge.
TEST_F(TextFitTest, ALongLabelRestingInItsFieldEndsInAnEllipsisInsideIt)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new toolkit::TextField(QStringLiteral("Nama Singkat (di bawah ttd, mis. \"MASL Wiramani\")"));
    field->setPrefixIcon(toolkit::Icon("short_text"));
    column->addWidget(field);
    column->addStretch(1);
    window.resize(300, 120);
    window.show();
    ASSERT_TRUE(ts::waitUntil([&] { return field->isVisible() && field->width() > 200; }));
    ASSERT_FALSE(field->isLabelFloating());
    ts::saveGrab(&window, QStringLiteral("long_label_at_rest"));
    const QImage image = field->grab().toImage();
    const QRect box = field->containerRect().toAlignedRect();
    int ink = 0;
    // The end padding, inside the border.
    for (int x = field->width() - 10; x < field->width() - 3; ++x)
        for (int y = box.top() + 4; y < box.bottom() - 4; ++y)
            if (qGray(image.pixel(x * image.width() / field->width(), y * image.height() / field->height())) < 170)
                ++ink;
    EXPECT_EQ(ink, 0);
}

class TextFitDialogTest : public TextFitTest {
protected:
    void show(QSize size)
    {
        window.resize(size);
        window.show();
        ASSERT_TRUE(ts::waitUntil([&] { return window.isVisible() && window.size() == size; }));
    }

    // The window the dialogs open in, over a dimming barrier of its own.
    QWidget window;
    QWidget* host = &window;
};

TEST_F(TextFitDialogTest, AFormTallerThanTheWindowScrollsItsFieldsWithoutSqueezingOne)
{
    show(QSize(1366, 768));
    auto* form =
        new FormDialog(QStringLiteral("Tambah Aset Kantor"), QStringLiteral("Simpan"), QStringLiteral("fitForm"));
    QList<toolkit::TextField*> fields;
    for (int i = 0; i < 10; ++i)
        fields << form->addField(new toolkit::TextField(QStringLiteral("Isian %1").arg(i + 1)),
                                 QStringLiteral("field%1").arg(i));
    auto shown = toolkit::showDialog(host, form);
    ASSERT_TRUE(ts::waitUntil([&] { return form->isVisible() && fields.last()->height() > 0; }));
    EXPECT_LE(form->height(), 768);
    // Once laid out (the fields take their fonts when first shown), no field is cut.
    EXPECT_TRUE(ts::waitUntil(
        [&] { return std::all_of(fields.begin(), fields.end(), [](auto* field) { return ts::notSqueezed(field); }); }));
    for (toolkit::TextField* field : fields)
        EXPECT_TRUE(ts::notSqueezed(field));
    ts::saveGrab(&window, QStringLiteral("form_dialog_fit"));
    auto* scroll = form->findChild<QScrollArea*>(QStringLiteral("formScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    form->reject();
}

TEST_F(TextFitDialogTest, ADialogCanTakeItsShareOfTheWindowAndFollowIt)
{
    show(QSize(1366, 768));
    auto* dialog = new QDialog;
    new QVBoxLayout(dialog);
    dialog->layout()->addWidget(new QLabel(QStringLiteral("Tambah Layanan BK")));
    auto shown = toolkit::showDialog(host, dialog, {.windowShare = toolkit::WindowShare{16, 0.92}});
    ASSERT_TRUE(ts::waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->size(), QSize(1366 - 16, int(std::lround(768 * 0.92))));
    EXPECT_EQ(dialog->geometry().center(), host->rect().center());
    window.resize(400, 800);
    ASSERT_TRUE(ts::waitUntil([&] { return dialog->width() == 400 - 16; }));
    EXPECT_EQ(dialog->height(), 736);
    dialog->reject();
}

TEST_F(TextFitDialogTest, ACheckBoxWithALongLabelIsCutInsteadOfScrollingSideways)
{
    show(QSize(400, 800));
    auto* dialog = new QDialog;
    auto* column = new QVBoxLayout(dialog);
    auto* list = new QScrollArea;
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows);
    const QString name = QStringLiteral("Muhammad Fathurrahman Abdillah Al-Ghifari Ramadhan  ·  0098765432");
    auto* box = new toolkit::CheckBox(name);
    rowsColumn->addWidget(box);
    list->setWidget(rows);
    column->addWidget(list);
    auto shown = toolkit::showDialog(host, dialog);
    ASSERT_TRUE(ts::waitUntil([&] { return box->isVisible(); }));
    window.grab();
    EXPECT_LE(box->width(), list->viewport()->width());
    EXPECT_TRUE(ts::noSidewaysScroll(list));
    EXPECT_EQ(box->toolTip(), name);
    dialog->reject();
}

TEST_F(TextFitTest, AListLeavesRoomUnderItsLastRowForTheFloatingButton)
{
    toolkit::Scaffold screen;
    auto* list = new QScrollArea;
    list->setWidgetResizable(true);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(8, 4, 8, 16);
    QWidget* last = nullptr;
    for (int i = 0; i < 30; ++i) {
        last = styledLabel(QStringLiteral("Baris %1").arg(i + 1), toolkit::TextStyle::BodyMedium);
        column->addWidget(last);
    }
    list->setWidget(rows);
    screen.setBody(list);
    auto* fab = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Tambah Kartu Siswa"));
    screen.setFloatingActionButton(fab);
    screen.resize(400, 800);
    screen.show();
    ASSERT_TRUE(ts::waitUntil([&] { return fab->isVisible() && list->verticalScrollBar()->maximum() > 0; }));
    const auto lastRowClear = [&] {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        const QRect row(last->mapTo(&screen, QPoint()), last->size());
        return !row.intersects(fab->geometry());
    };
    ASSERT_TRUE(ts::waitUntil(lastRowClear));
    ts::saveGrab(&screen, QStringLiteral("scaffold_floating_room"));
    EXPECT_GE(column->contentsMargins().bottom(), screen.floatingRoom());
    // A page put into the list later gets the room too; without the button, its own margin is back.
    auto* again = new QWidget;
    auto* againColumn = new QVBoxLayout(again);
    againColumn->setContentsMargins(0, 0, 0, 12);
    againColumn->addWidget(new QLabel(QStringLiteral("Belum ada kartu")));
    list->setWidget(again);
    ASSERT_TRUE(ts::waitUntil([&] { return againColumn->contentsMargins().bottom() == screen.floatingRoom(); }));
    fab->hide();
    ASSERT_TRUE(ts::waitUntil([&] { return againColumn->contentsMargins().bottom() == 12; }));
}

// A quick action is 140 wide, or wider where its longest word or its label in two lines needs it:
// its label reads whole.
TEST_F(TextFitTest, AQuickActionIsWideEnoughForItsLongestWordAndItsLabelInTwoLines)
{
    const struct {
        QString label;
        QStringList lines;
        bool wider;
    } cases[] = {
        {QStringLiteral("Siswa Absen"), {QStringLiteral("Siswa"), QStringLiteral("Absen")}, false},
        {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        DashboardQuickAction action(toolkit::Icon("timeline"), c.label, [] {});
        action.show();
        ASSERT_TRUE(ts::waitUntil([&] { return action.isVisible(); }));
        auto* label = action.findChild<ElidedLabel*>(QStringLiteral("quickActionLabel"));
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(ts::waitUntil([&] { return label->width() > 0; }));
        ts::saveGrab(&action, QStringLiteral("quick_action_fit_") + QString::number(c.label.size()));
        EXPECT_FALSE(label->isElided()) << label->width();
        const QStringList lines = label->linesFor(label->contentsRect().width());
        if (!c.lines.isEmpty())
            EXPECT_EQ(lines, c.lines);
        EXPECT_LE(lines.size(), 2);
        EXPECT_EQ(lines.join(QLatin1Char(' ')), c.label);
        EXPECT_EQ(action.width() > 140, c.wider) << action.width();
    }
}

} // namespace
