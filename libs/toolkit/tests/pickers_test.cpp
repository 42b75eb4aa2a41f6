#include "toolkit/widgets/pickers.h"

#include "toolkit/dialogs.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

struct PickerTest : ::testing::Test {
    void SetUp() override
    {
        window.resize(420, 700);
        window.show();
    }
    void press(const char* name)
    {
        QDialog* dialog = toolkit::topDialog(&window);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    QWidget window;
};

TEST_F(PickerTest, TheDatePickerKeepsToItsDaysAndAnswersOnlyWithOk)
{
    toolkit::DatePickerOptions options;
    options.helpText = QStringLiteral("Tanggal Siswa Kembali");
    options.firstDate = QDate(2026, 3, 10);
    options.lastDate = QDate(2026, 4, 9);
    // An initial day before the first one opens on the first one.
    options.initialDate = QDate(2026, 3, 1);
    auto answer = toolkit::showDatePicker(&window, options);
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(toolkit::topDialog(&window));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->selectedDate(), QDate(2026, 3, 10));
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("pickerHelpText"))->text(), "Tanggal Siswa Kembali");
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("pickerHeadline"))->text(), "Sel, 10 Mar 2026");
    EXPECT_FALSE(picker->selectDate(QDate(2026, 4, 10)));
    EXPECT_FALSE(picker->selectDate(QDate(2026, 3, 9)));
    EXPECT_TRUE(picker->selectDate(QDate(2026, 4, 9)));
    ts::saveGrab(&window, QStringLiteral("toolkit_date_picker"));
    press("pickerOkButton");
    EXPECT_EQ(ts::waitFor(std::move(answer)), QDate(2026, 4, 9));

    auto cancelled = toolkit::showDatePicker(&window, options);
    press("pickerCancelButton");
    EXPECT_EQ(ts::waitFor(std::move(cancelled)), std::nullopt);
}

TEST_F(PickerTest, TheTimePickerGivesTheChosenHourAndMinuteInTwoDigits)
{
    auto answer = toolkit::showTimePicker(&window, QTime(7, 5, 42));
    auto* picker = qobject_cast<toolkit::TimePickerDialog*>(toolkit::topDialog(&window));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->hourBox()->text(), "07");
    EXPECT_EQ(picker->minuteBox()->text(), "05");
    picker->minuteBox()->stepBy(54);
    ts::saveGrab(&window, QStringLiteral("toolkit_time_picker"));
    press("pickerOkButton");
    EXPECT_EQ(ts::waitFor(std::move(answer)), QTime(7, 59));
}

} // namespace
