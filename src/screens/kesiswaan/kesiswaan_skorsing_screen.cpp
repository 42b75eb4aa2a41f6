/*
 * Configures the shared suspension list for the approving role: the constructor only hands its
 * base fixed texts and switches, with approval turned on and proposing tied to "bk", and adds no
 * behaviour here.
 */
#include "screens/kesiswaan/kesiswaan_skorsing_screen.h"

KesiswaanSkorsingScreen::KesiswaanSkorsingScreen(QWidget* parent)
    : SkorsingListScreen({.objectName = QStringLiteral("kesiswaanSkorsingScreen"),
                          .title = QStringLiteral("Persetujuan Skorsing"),
                          .waitingHeading = QStringLiteral("Menunggu Persetujuan"),
                          .approves = true,
                          .numberSeparator = QStringLiteral("  •  NISN: "),
                          .returnFailurePrefix = QStringLiteral("Gagal mencatat kembali: "),
                          .proposalNeedsBk = true},
                         parent)
{
}
