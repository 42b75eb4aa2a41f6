#include "toolkit/widgets/pickers.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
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

TEST_F(PickerTest, TheDatePickerCanOpenOnItsYearsAndNamesDaysInIndonesian)
{
    auto answer = toolkit::showDatePicker(&window, {.initialDate = QDate(2026, 12, 1),
                                                    .firstDate = QDate(2020, 1, 1),
                                                    .lastDate = QDate(2030, 1, 1),
                                                    .helpText = QStringLiteral("Pilih bulan & tahun"),
                                                    .startWithYears = true});
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(toolkit::topDialog(&window));
    ASSERT_NE(picker, nullptr);
    auto* headline = picker->findChild<QLabel*>(QStringLiteral("pickerHeadline"));
    EXPECT_TRUE(picker->showsYears());
    EXPECT_EQ(headline->text(), "Sel, 1 Des 2026");
    QStringList years;
    for (auto* button : picker->findChildren<toolkit::Button*>(QRegularExpression(QStringLiteral("^pickerYear_"))))
        years << button->text() + (button->kind() == toolkit::Button::Kind::Filled ? QStringLiteral("*") : QString());
    EXPECT_EQ(years,
              QStringList({"2020", "2021", "2022", "2023", "2024", "2025", "2026*", "2027", "2028", "2029", "2030"}))
        << "the range's years, the initial one filled";
    ts::saveGrab(&window, QStringLiteral("toolkit_date_picker_years"));

    // A year keeps the month and day, inside the range: 1 December 2030 lies past the last day.
    struct Case {
        int year;
        QDate shown;
        const char* headline;
    };
    const Case cases[] = {{2030, QDate(2030, 1, 1), "Sel, 1 Jan 2030"}, {2024, QDate(2024, 1, 1), "Sen, 1 Jan 2024"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        picker->chooseYear(c.year);
        EXPECT_FALSE(picker->showsYears());
        EXPECT_EQ(picker->selectedDate(), c.shown);
        EXPECT_EQ(headline->text(), QString::fromUtf8(c.headline));
    }
    ASSERT_TRUE(picker->selectDate(QDate(2024, 8, 17)));
    EXPECT_EQ(headline->text(), "Sab, 17 Agu 2024");
    ts::saveGrab(&window, QStringLiteral("toolkit_date_picker_header"));
    press("pickerOkButton");
    EXPECT_EQ(ts::waitFor(std::move(answer)), QDate(2024, 8, 17));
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
