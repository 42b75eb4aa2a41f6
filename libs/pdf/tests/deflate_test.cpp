// The Flate streams the files are written with: zlib streams any reader inflates (Qt's zlib here),
// and the inflating that reads the writer's streams back, whatever its first guess at their size.
#include "pdf/deflate.h"
#include "pdf_objects.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using pdf::detail::deflated;
using pdf::detail::Effort;
using pdf::detail::inflated;

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(54);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

TEST(PdfDeflate, StreamsInflateToTheirBytesAtEveryEffort)
{
    const QByteArray text =
        QByteArray("BT\n/F12 9 Tf\n1 0 0 -1 42.5 60 Tm\n[<0001>-3<00020003>] TJ\nET\n").repeated(400);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", "x"},
        {"page content", text},
        {"noise, larger packed than plain", noise(5000)},
        {"a long run", QByteArray(1 << 20, '\0')},
    };
    for (const auto& c : cases)
        for (const Effort effort : {Effort::Pixels, Effort::Stream, Effort::Utmost}) {
            const QByteArray packed = deflated(c.bytes, effort);
            ASSERT_FALSE(packed.isEmpty()) << c.what;
            EXPECT_EQ(pdf_test::inflated(packed), c.bytes) << c.what << " read by zlib";
            // A guess far below the size (a megabyte of one byte packs into one kilobyte).
            EXPECT_EQ(inflated(packed), c.bytes) << c.what;
            EXPECT_EQ(inflated(packed, c.bytes.size()), c.bytes) << c.what;
        }
    // The highest effort finds more than zlib's highest in a font's tables.
    QFile font(QStringLiteral(":/fonts/Amiri-Regular.ttf"));
    ASSERT_TRUE(font.open(QIODevice::ReadOnly));
    const QByteArray tables = font.readAll().first(64 * 1024);
    EXPECT_LT(deflated(tables, Effort::Utmost).size(), (qCompress(tables, 9).size() - 4) * 97 / 100);
}

TEST(PdfDeflate, BytesThatAreNoZlibStreamInflateToNothing)
{
    const QByteArray packed = deflated(QByteArray("glyf loca hmtx ").repeated(100), Effort::Utmost);
    EXPECT_TRUE(inflated(QByteArray()).isEmpty());
    EXPECT_TRUE(inflated(noise(300)).isEmpty());
    EXPECT_TRUE(inflated(packed.first(packed.size() / 2)).isEmpty()); // cut short
    QByteArray damaged = packed;
    damaged[damaged.size() - 1] = char(damaged.back() ^ 0x5A); // its checksum no longer matches
    EXPECT_TRUE(inflated(damaged).isEmpty());
}

} // namespace
