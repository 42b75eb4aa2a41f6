// The shared parts that hold text, sized from it: a label that keeps to its lines breaks between
// words and shows itself whole in a tooltip when cut; a resizable table's rows grow with their
// text and its columns never get narrower than their headers; a drop-down's placeholder does not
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

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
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

TEST_F(TextFitTest, TableRowsGrowWithTheirTextAndColumnsNeverGetNarrowerThanTheirHeaders)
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
    // A drag narrows the stored width; the column still shows its header.
    table.beginDrag(1);
    table.dragBy(1, -1000);
    table.endDrag();
    EXPECT_EQ(table.widths().at(1), 8);
    EXPECT_TRUE(ts::labelsFitOrElide(&table));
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
    // The status field is as wide as "Hadir_tidak_lengkap" and its decoration.
    const QFontMetrics metrics(status->comboBox()->font());
    EXPECT_GE(status->comboBox()->width(), metrics.horizontalAdvance(QStringLiteral("Hadir_tidak_lengkap")));
    EXPECT_TRUE(status->comboBox()->toolTip().isEmpty());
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

TEST_F(TextFitTest, AQuickActionIsWideEnoughForItsLongestWord)
{
    DashboardQuickAction action(toolkit::Icon("timeline"), QStringLiteral("Perkembangan"), [] {});
    action.show();
    ASSERT_TRUE(ts::waitUntil([&] { return action.isVisible(); }));
    auto* label = action.findChild<ElidedLabel*>(QStringLiteral("quickActionLabel"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return label->width() > 0; }));
    ts::saveGrab(&action, QStringLiteral("quick_action_fit"));
    EXPECT_FALSE(label->isElided()) << label->width();
    EXPECT_EQ(label->linesFor(label->contentsRect().width()), QStringList{QStringLiteral("Perkembangan")});
}

} // namespace
