#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(PlatformClipboard, SystemClipboardSharesTextWithTheDesktop)
{
    platform::SystemClipboard clipboard;
    const QString text = QStringLiteral("NISN 0012345678 — نور");
    clipboard.setText(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("from elsewhere"));
}

TEST(PlatformClipboard, MemoryClipboardKeepsTextToItself)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("desktop"));
    platform::MemoryClipboard clipboard;
    EXPECT_EQ(clipboard.text(), QString());
    clipboard.setText(QStringLiteral("kode: ABC123"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("kode: ABC123"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("desktop"));
}

} // namespace
