#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/flow_layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Labels that the school's chip rows show: roles, attendance and counselling statuses, classes,
// prayers, Quran parts, schedule and counselling kinds, duty-roster days.
const char* const kLabels[] = {
    "Kepala Madrasah",
    "Kurikulum",
    "Piket",
    "Kepala Asrama",
    "BK",
    "Wali Kelas",
    "Tata Usaha",
    "Bendahara",
    "Hadir",
    "Absen",
    "Sakit",
    "Izin",
    "PI",
    "Alpa",
    "7B",
    "8B",
    "9B",
    "10B",
    "11B",
    "12B",
    "Dzuhur",
    "Maghrib",
    "Subuh",
    "Juz 1",
    "Juz 9",
    "Juz 30",
    "Kegiatan",
    "Mapel",
    "Rujukan",
    "Konseling Individu",
    "Senin (3)",
    "Kamis (12)",
    "H2",
    "Semua",
};

// How a chip looks in one state of the table.
struct Look {
    const char* name;
    bool selected;
    bool checkmark;
    bool avatar;
};

const Look kLooks[] = {
    {"unselected", false, true, false},
    {"selected with its check mark", true, true, false},
    {"selected without a mark", true, false, false},
    {"unselected with an icon", false, true, true},
};

// The chip in `look`, drawn black on white without a border, at its own size.
void dress(toolkit::Chip& chip, const Look& look)
{
    chip.setBackgroundColor(Qt::white);
    chip.setSelectedColor(Qt::white);
    chip.setLabelColor(Qt::black);
    chip.setSelectedLabelColor(Qt::black);
    chip.setBorderWidth(0);
    chip.setShowCheckmark(look.checkmark);
    if (look.avatar)
        chip.setAvatarIcon(toolkit::Icon("person"));
    chip.setSelected(look.selected);
    chip.resize(chip.sizeHint());
}

// The chip's label as a painter draws the whole text in the chip's font, from where the chip
// starts its label, over the chip's width: what a chip that shows its label whole looks like there.
QImage wholeLabel(const toolkit::Chip& chip, qreal labelX, const QFont& font)
{
    QImage image(chip.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(labelX, 0, chip.width() * 2, chip.height()), Qt::AlignLeft | Qt::AlignVCenter, chip.text());
    return image;
}

// The columns of `image` from `x` up to where the chip's right padding begins: only the label is
// drawn there (the rounded corners lie outside it).
QImage labelColumns(const QImage& image, int x)
{
    const int end = image.width() - 10 - 8 + 2;
    return image.copy(x, 0, end - x, image.height()).convertToFormat(QImage::Format_RGB32);
}

// Every label, in every state, is drawn whole in the chip's own width, never ended in "…": the
// chip draws the same pixels as a painter drawing the whole label, and leaves the label at least
// its exact advance.
TEST(ChipTest, EveryLabelIsDrawnWholeInEveryState)
{
    for (const int pixelSize : {11, 13, 14}) {
        for (const char* text : kLabels) {
            for (const Look& look : kLooks) {
                SCOPED_TRACE(testing::Message() << '"' << text << "\" " << look.name << " at " << pixelSize << " px");
                toolkit::Chip chip(QString::fromUtf8(text));
                QFont font;
                font.setPixelSize(pixelSize);
                chip.setFont(font);
                dress(chip, look);
                QFont drawn = font;
                drawn.setWeight(QFont::Weight(look.selected ? 600 : 500));
                const bool mark = (look.selected && look.checkmark) || look.avatar;
                const qreal labelX = mark ? 10 + 4 + 18 + 4 : 10 + 8;
                const qreal advance = QFontMetricsF(drawn, &chip).horizontalAdvance(chip.text());
                EXPECT_GE(chip.width() - labelX - 10 - 8, advance) << "room for the label's exact advance";
                EXPECT_TRUE(chip.labelFits());
                const QImage shown = chip.grab().toImage();
                ASSERT_EQ(shown.size(), chip.size());
                const int from = int(labelX) - 1;
                EXPECT_TRUE(labelColumns(shown, from) == labelColumns(wholeLabel(chip, labelX, drawn), from))
                    << "the chip draws its whole label";
                EXPECT_TRUE(chip.toolTip().isEmpty()) << "no tooltip stands in for a cut label";
            }
        }
    }
}

// Chips of the role picker in a 400 px row: every chip keeps its full width, the row wraps onto
// as many rows as it needs and no chip reaches past the row's edge or over another.
TEST(ChipTest, ARowOfChipsThatDoesNotFitWrapsAt400Px)
{
    QWidget host;
    auto* flow = new toolkit::FlowLayout(&host, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<toolkit::Chip*> chips;
    for (const char* text : {"Admin", "Wali Kelas", "Kepala Madrasah", "Musrif", "Guru Mapel", "Kurikulum", "Piket",
                             "BK", "Yayasan", "Kepala Asrama", "Kesiswaan", "Tata Usaha", "Bendahara"}) {
        auto* chip = new toolkit::Chip(QString::fromUtf8(text));
        QFont font;
        font.setPixelSize(14);
        chip->setFont(font);
        chip->setSelected(chips.size() % 3 == 0);
        flow->addWidget(chip);
        chips << chip;
    }
    host.resize(400, flow->heightForWidth(400));
    host.show();
    flow->activate();
    int rows = 1;
    for (int i = 0; i < chips.size(); ++i) {
        SCOPED_TRACE(chips[i]->text().toStdString());
        EXPECT_EQ(chips[i]->size(), chips[i]->sizeHint());
        EXPECT_GE(chips[i]->x(), 0);
        EXPECT_LE(chips[i]->geometry().right(), 399);
        EXPECT_LE(chips[i]->geometry().bottom(), host.height() - 1);
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(chips[i]->geometry().intersects(chips[j]->geometry())) << chips[j]->text().toStdString();
        if (i > 0 && chips[i]->y() > chips[i - 1]->y())
            ++rows;
    }
    EXPECT_GE(rows, 3) << "thirteen roles do not fit one or two rows of 400 px";
    // Selecting a chip widens it by its check mark: the row wraps anew instead of cutting a label.
    chips[1]->setSelected(true);
    host.resize(400, flow->heightForWidth(400));
    flow->activate();
    EXPECT_EQ(chips[1]->size(), chips[1]->sizeHint());
    for (toolkit::Chip* chip : chips)
        EXPECT_LE(chip->geometry().right(), 399) << chip->text().toStdString();
}

} // namespace
