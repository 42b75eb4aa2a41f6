#pragma once
// A small school on a test's localbase for the subject teacher's home and week: two subject
// teachers (the one signed in and another), two classes and two subjects, with helpers that write
// timetable entries, assignments, duty days and links as the other screens would. The screens
// open in a navigator with the application's routes; routes of screens built elsewhere can be
// stood in for.
#include "app_support/screen_fixture.h"

#include <QString>
#include <QWidget>

class GuruMapelScreenTest : public testing_support::ScreenTest<> {
protected:
    void prepare() override;
    QSize windowSize() const override { return QSize(720, 860); }
    void SetUp() override;

    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    void exec(const QString& statement) { localbase().db().exec(statement); }
    // A timetable entry of `teacher` (the signed-in one when empty); `subject` or `activity` may be
    // empty; `id` fixes the row's id. Returns the id.
    QString addLesson(int day, const QString& start, const QString& end, const QString& subject, const QString& klass,
                      const QString& activity = {}, const QString& teacher = {}, const QString& id = {});
    void addAssignment(const QString& klass, const QString& subject, const QString& teacher = {});
    void addDuty(int day, const QString& teacher = {});
    void addLink(const QString& title);
    // Takes the signed-in staff's right to read `table` away, so that its reads fail.
    void refuseReads(const QString& table);
    void allowReads(const QString& table);

    // Pushes `route` and waits until its screen has settled.
    QWidget* open(const QString& route);
    // A plain page standing in for a screen built elsewhere.
    void standIn(const QString& route);
    QWidget* page() const;

    QString teacher;      // "guru@sekolah.test", Dedi Kurniawan, signed in
    QString otherTeacher; // "lain@sekolah.test", Guru Lain
};
