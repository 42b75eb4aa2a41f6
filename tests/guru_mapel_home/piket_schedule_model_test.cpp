// Duty-roster rows read into records: the embedded officer's name when there is one, and the rows
// the record refuses.
#include "models/piket_schedule_model.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Each JSON literal goes through row into PiketScheduleModel::fromMap, and the two tests compare
// the fields it yields or require it to throw. QJsonDocument::fromJson answers malformed text with
// a null document, whose object() is empty, so the literals must be well-formed or fromMap sees a
// row without columns.
QJsonObject row(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(PiketScheduleModelTest, RowsReadWithTheOfficersNameOrWithout)
{
    // The name can be missing in three shapes (users null, users left out, full_name null), and
    // each must give nullopt.
    const struct {
        const char* json;
        int day;
        std::optional<QString> name;
    } cases[] = {
        {R"({"id": "p1", "user_id": "u1", "day": 3, "created_at": "2026-12-01T07:00:00+07:00",
             "users": {"full_name": "Agus Salim"}})",
         3, QStringLiteral("Agus Salim")},
        {R"({"id": "p1", "user_id": "u1", "day": 7, "users": null})", 7, std::nullopt},
        {R"({"id": "p1", "user_id": "u1", "day": 1})", 1, std::nullopt},
        {R"({"id": "p1", "user_id": "u1", "day": 1, "users": {"full_name": null}})", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const PiketScheduleModel p = PiketScheduleModel::fromMap(row(c.json));
        EXPECT_EQ(p.id, "p1");
        EXPECT_EQ(p.userId, "u1");
        EXPECT_EQ(p.day, c.day);
        EXPECT_EQ(p.fullName, c.name);
    }
}

TEST(PiketScheduleModelTest, RowsWithAMissingOrMistypedColumnAreRefused)
{
    // Each row breaks just one column of a readable row; created_at may be left out, but a value
    // that is no date is refused.
    const char* refused[] = {
        R"({"user_id": "u1", "day": 1})",
        R"({"id": "p1", "day": 1})",
        R"({"id": "p1", "user_id": "u1", "day": "1"})",
        R"({"id": "p1", "user_id": "u1", "day": 1, "created_at": "kemarin"})",
        R"({"id": "p1", "user_id": "u1", "day": 1, "users": "Agus"})",
    };
    for (const char* json : refused)
        EXPECT_ANY_THROW(PiketScheduleModel::fromMap(row(json))) << json;
}

} // namespace
