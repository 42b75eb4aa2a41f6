/*
 * Hands the shared suspension list its titles, separator and switches at construction, with
 * approval switched off and proposals not tied to the Bk condition; the class adds no behaviour of
 * its own.
 */
#include "screens/bk/bk_skorsing_screen.h"

BkSkorsingScreen::BkSkorsingScreen(QWidget* parent)
    : SkorsingListScreen({.objectName = QStringLiteral("bkSkorsingScreen"),
                          .title = QStringLiteral("Skorsing Santri"),
                          .waitingHeading = QStringLiteral("Menunggu Persetujuan Kesiswaan"),
                          .approves = false,
                          .numberSeparator = QStringLiteral("  •  "),
                          .returnFailurePrefix = QStringLiteral("Gagal menyelesaikan: "),
                          .proposalNeedsBk = false},
                         parent)
{
}
