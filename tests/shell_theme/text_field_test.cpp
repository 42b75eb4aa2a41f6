// Text fields: the border in each state (read from the pixels drawn), the floating label, the
// validator, the password toggle and a wrapping error text.
#include "theme_fixture.h"

#include "support/async.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace toolkit;
using testing_support::settle;
using testing_support::waitUntil;

namespace {

struct TextFieldTest : ThemedTest {
    void SetUp() override
    {
        // A steady cursor, so that two pictures of a focused field can be compared.
        flashTime = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
        window.resize(420, 300);
        auto* layout = new QVBoxLayout(&window);
        field = new TextField(QStringLiteral("Email"));
        other = new TextField(QStringLiteral("Lain"));
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addStretch();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void TearDown() override { QApplication::setCursorFlashTime(flashTime); }

    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([w] { return w->hasFocus(); }));
    }

    // The pixels across the field's left edge, at the height of the container's middle.
    std::vector<QColor> leftEdge()
    {
        settle(200); // the label's short move
        const QImage image = grabImage(&window);
        const QPoint origin = field->mapTo(&window, QPoint());
        const int y = origin.y() + int(field->containerRect().center().y());
        std::vector<QColor> pixels;
        for (int x = 0; x < 4; ++x)
            pixels.push_back(image.pixel(origin.x() + x, y));
        return pixels;
    }

    int flashTime = 0;
    QWidget window;
    TextField* field;
    TextField* other;
};

TEST_F(TextFieldTest, BorderColourAndWidthFollowFocusAndError)
{
    const QColor fill(0xF7, 0xF8, 0xFA), grey(0xE0, 0xE0, 0xE0), purple(0x6A, 0x1B, 0x9A), red(0xD3, 0x2F, 0x2F);
    struct Case {
        const char* name;
        bool focused;
        bool error;
        QColor colour;
        int solidPixels;   // pixels entirely in the border colour
        bool partialPixel; // a further pixel half covered (a width of 1.5)
    };
    const Case cases[] = {
        {"at rest", false, false, grey, 1, false},
        {"focused", true, false, purple, 2, false},
        {"error", false, true, red, 1, true},
        {"focused with error", true, true, red, 2, false},
    };
    for (const Case& c : cases) {
        field->setErrorText(c.error ? QStringLiteral("Email tidak valid") : QString());
        focus(c.focused ? field->lineEdit() : other->lineEdit());
        const auto pixels = leftEdge();
        int solid = 0;
        while (solid < int(pixels.size()) && colourDistance(pixels[solid], c.colour) <= 6)
            ++solid;
        EXPECT_EQ(solid, c.solidPixels) << c.name;
        const QColor next = pixels[solid];
        if (c.partialPixel) {
            EXPECT_GT(colourDistance(next, fill), 40) << c.name << ": the half-covered pixel is tinted";
            EXPECT_GT(colourDistance(next, c.colour), 40) << c.name << ": but not fully red";
        } else {
            EXPECT_LE(colourDistance(next, fill), 6) << c.name << ": the fill follows the border";
        }
        EXPECT_DOUBLE_EQ(field->currentBorderWidth(), c.focused || !c.error ? (c.focused ? 2.0 : 1.0) : 1.5) << c.name;
    }
}

TEST_F(TextFieldTest, LabelFloatsWhenFocusedOrFilled)
{
    struct Case {
        const char* name;
        bool focused;
        QString text;
        bool floating;
    };
    const Case cases[] = {
        {"empty, unfocused", false, QString(), false},
        {"empty, focused", true, QString(), true},
        {"filled, unfocused", false, QStringLiteral("a@b.c"), true},
        {"filled, focused", true, QStringLiteral("a@b.c"), true},
    };
    for (const Case& c : cases) {
        field->setText(c.text);
        focus(c.focused ? field->lineEdit() : other->lineEdit());
        EXPECT_EQ(field->isLabelFloating(), c.floating) << c.name;
    }
    // A field without a label has nothing to float; its hint shows while it is empty.
    auto* bare = new TextField;
    bare->setHint(QStringLiteral("Cari"));
    window.layout()->addWidget(bare);
    focus(bare->lineEdit());
    EXPECT_FALSE(bare->isLabelFloating());
    // A label given once the field holds text floats above it rather than over the text.
    focus(other->lineEdit());
    bare->setText(QStringLiteral("Akademik"));
    bare->setLabel(QStringLiteral("Nama Kategori 1"));
    EXPECT_TRUE(bare->isLabelFloating());
}

TEST_F(TextFieldTest, HintShowsOnlyWhenTheLabelIsUpAndTheFieldEmpty)
{
    const QString hint = QStringLiteral("nama@sekolah.sch.id");
    // Whether the hint changes what is drawn: the field drawn with and without it.
    auto hintDrawn = [&] {
        settle(250); // the label's rise (150 ms) has ended: its animation shows no state to wait for
        const QRect box = field->geometry();
        field->setHint(hint);
        const QImage with = grabImage(&window).copy(box);
        field->setHint(QString());
        const QImage without = grabImage(&window).copy(box);
        field->setHint(hint);
        return with != without;
    };
    focus(other->lineEdit());
    EXPECT_FALSE(hintDrawn()) << "resting label, no hint";
    focus(field->lineEdit());
    EXPECT_TRUE(hintDrawn()) << "focused and empty: the hint shows under the risen label";
    QTest::keyClicks(field->lineEdit(), QStringLiteral("x"));
    EXPECT_FALSE(hintDrawn()) << "typed text replaces the hint";
}

TEST_F(TextFieldTest, ValidatorChecksOnDemandThenOnEveryEdit)
{
    field->setValidator([](const QString& text) {
        return text.contains(QLatin1Char('@')) ? QString() : QStringLiteral("Email tidak valid");
    });
    QTest::keyClicks(field->lineEdit(), QStringLiteral("guru"));
    EXPECT_FALSE(field->hasError()) << "nothing is checked before the first validation";
    EXPECT_FALSE(field->validate());
    EXPECT_EQ(field->errorText(), "Email tidak valid");
    const int heightWithError = field->heightForWidth(field->width());
    QTest::keyClicks(field->lineEdit(), QStringLiteral("@sekolah.id"));
    EXPECT_FALSE(field->hasError()) << "checked again on the edit that fixes it";
    EXPECT_LT(field->heightForWidth(field->width()), heightWithError) << "the error line's space goes";
    field->lineEdit()->clear();
    EXPECT_EQ(field->errorText(), "Email tidak valid");
    EXPECT_TRUE(field->property("hasError").toBool());
}

TEST_F(TextFieldTest, PasswordModeHidesTheTextUntilToggled)
{
    field->setPasswordMode(true);
    field->setText(QStringLiteral("rahasia 1"));
    IconButton* toggle = field->visibilityToggle();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    // The eye says, in Indonesian, what a press does.
    EXPECT_EQ(toggle->toolTip(), "Tampilkan password");
    EXPECT_EQ(toggle->accessibleName(), "Tampilkan password");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->materialIcon(), Icon("visibility_off"));
    EXPECT_EQ(toggle->toolTip(), "Sembunyikan password");
    EXPECT_EQ(toggle->accessibleName(), "Sembunyikan password");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->toolTip(), "Tampilkan password");
    EXPECT_EQ(field->text(), "rahasia 1") << "the toggle never touches the text";
    field->setPasswordMode(false);
    EXPECT_EQ(field->visibilityToggle(), nullptr);
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Normal);
}

TEST_F(TextFieldTest, LongErrorTextWrapsUnderTheField)
{
    const int oneLine = [&] {
        field->setErrorText(QStringLiteral("Wajib diisi"));
        return field->heightForWidth(field->width());
    }();
    field->setErrorText(QStringLiteral("Alamat email harus memakai domain sekolah dan tidak boleh memuat spasi, "
                                       "tanda kutip atau karakter lain di luar huruf, angka, titik dan @"));
    EXPECT_GT(field->heightForWidth(field->width()), oneLine + 10);
    testing_support::runPosted();
    EXPECT_GE(field->height(), field->heightForWidth(field->width())) << "the layout gives it the room";
}

TEST_F(TextFieldTest, ReservedErrorLineKeepsTheFieldsHeightWhenAOneLineMessageAppears)
{
    const int bare = field->heightForWidth(field->width());
    field->setReservesErrorSpace(true);
    const int reserved = field->heightForWidth(field->width());
    EXPECT_GT(reserved, bare) << "the room of one message line";
    field->setErrorText(QStringLiteral("Minimal 6 karakter"));
    EXPECT_EQ(field->heightForWidth(field->width()), reserved);
    testing_support::runPosted();
    const QPoint otherAt = other->pos();
    field->setErrorText(QString());
    testing_support::runPosted();
    EXPECT_EQ(other->pos(), otherAt) << "nothing below moves when the message goes";
    field->setErrorText(QStringLiteral("Alamat email harus memakai domain sekolah dan tidak boleh memuat spasi, "
                                       "tanda kutip atau karakter lain di luar huruf, angka, titik dan @"));
    EXPECT_GT(field->heightForWidth(field->width()), reserved) << "a longer message still gets its lines";
}

TEST_F(TextFieldTest, ATwoLineFieldHoldsTwoLinesWrapsLongTextAndTakesNewLines)
{
    auto* notes = new TextArea(QStringLiteral("Keterangan"));
    window.layout()->addWidget(notes);
    testing_support::runPosted();
    QPlainTextEdit* edit = notes->textEdit();
    const QFontMetrics metrics(edit->font());
    // As tall as a one-line field plus one line, the text starting 14 inside the container.
    EXPECT_EQ(notes->containerRect().height() - field->containerRect().height(), metrics.lineSpacing());
    EXPECT_GE(edit->viewport()->height(), metrics.height() + metrics.lineSpacing());
    EXPECT_EQ(edit->mapTo(notes, QPoint()).x(), 16);
    EXPECT_FALSE(notes->isLabelFloating());

    focus(edit);
    QTest::keyClicks(edit, QStringLiteral("Demam"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("sejak pagi"));
    EXPECT_EQ(notes->text(), "Demam\nsejak pagi") << "Enter starts a new line";
    EXPECT_TRUE(notes->isLabelFloating());
    const int height = notes->height();
    notes->setText(QStringLiteral("Pulang lebih awal karena demam tinggi sejak pagi dan dijemput oleh ibunya di gerbang"
                                  " sekolah setelah jam istirahat kedua"));
    testing_support::runPosted();
    EXPECT_EQ(notes->height(), height) << "a long text wraps and scrolls inside the same two lines";
    EXPECT_GT(edit->document()->documentLayout()->documentSize().height(), 2) << "it wraps onto further lines";
    EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->hasFocus()) << "Tab moves on to the next field";
    EXPECT_FALSE(notes->text().contains('\t'));
}

TEST_F(TextFieldTest, DropDownLabelFloatsWithASelectionAndOpensOnPress)
{
    auto* drop = new DropDown(QStringLiteral("Kelas"));
    drop->addItems({QStringLiteral("7A"), QStringLiteral("7B")});
    drop->setCurrentIndex(-1);
    window.layout()->addWidget(drop);
    testing_support::runPosted();
    EXPECT_FALSE(drop->isLabelFloating());
    int changes = 0;
    QObject::connect(drop, &DropDown::currentIndexChanged, [&](int) { ++changes; });
    drop->setCurrentIndex(1);
    EXPECT_TRUE(drop->isLabelFloating());
    EXPECT_EQ(drop->currentText(), "7B");
    EXPECT_EQ(changes, 1);
    // A press on the arrow, outside the inner box, opens the menu.
    QTest::mouseClick(drop, Qt::LeftButton, {}, QPoint(drop->width() - 20, int(drop->containerRect().center().y())));
    EXPECT_TRUE(waitUntil([&] { return drop->comboBox()->view()->isVisible(); }));
    drop->comboBox()->hidePopup();
}

} // namespace

TEST_F(TextFieldTest, AFieldDeletedWithTheFocusEndsQuietly)
{
    int finished = 0;
    QObject::connect(field, &TextField::editingFinished, [&] { ++finished; });
    field->lineEdit()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->lineEdit()->hasFocus(); }));
    delete field;
    field = nullptr;
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(other->isVisible());
}
