#pragma once
// The counsellor's suspensions on "/bk/skorsing" ("Skorsing Santri"): the shared suspension list
// with the waiting section "Menunggu Persetujuan Kesiswaan", returns and deletes, and the
// proposal form for every user of the screen.
#include "screens/shared/skorsing_list_screen.h"

class BkSkorsingScreen : public SkorsingListScreen {
    Q_OBJECT
public:
    explicit BkSkorsingScreen(QWidget* parent = nullptr);
};
