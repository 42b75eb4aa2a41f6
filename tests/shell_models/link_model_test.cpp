// The link directory's records: legacy single columns, the access class names and who a link admits.
#include "models/link_model.h"
#include "models/row_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QJsonObject linkJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(LinkModel, ReadsListsOrTheirLegacySingleColumnsAndWritesOnlyTheLists)
{
    const struct {
        const char* row;
        const char* type;
        QStringList roles;
        QStringList classIds;
        QStringList classNames;
    } cases[] = {
        {R"({"id":"l1","module_id":"m","title":"T","url":"u","access_type":"role","access_roles":["bk","admin"],
             "access_class_ids":[],"access_role":"musrif","created_by":"x","created_at":"2026-12-01T08:00:00+07:00"})",
         "role",
         {"bk", "admin"},
         {},
         {}},
        {R"({"id":"l2","module_id":"m","title":"T","url":"u","access_type":null,"access_roles":null,"access_role":"piket",
             "access_class_ids":null,"access_class_id":"c9"})",
         "all",
         {"piket"},
         {"c9"},
         {}},
        {R"({"id":"l3","module_id":"m","title":"T","url":"u","access_type":"wali_kelas_class",
             "access_class_ids":["c1","c2"],"access_classes":[{"name":"VII A"},"noise",{"name":"VII B"}]})",
         "wali_kelas_class",
         {},
         {"c1", "c2"},
         {"VII A", "VII B"}},
    };
    for (const auto& c : cases) {
        const LinkModel link = LinkModel::fromMap(linkJson(c.row));
        EXPECT_EQ(link.accessType, c.type) << c.row;
        EXPECT_EQ(link.accessRoles, c.roles) << c.row;
        EXPECT_EQ(link.accessClassIds, c.classIds) << c.row;
        EXPECT_EQ(link.accessClassNames, c.classNames) << c.row;
        const QJsonObject map = link.toMap();
        EXPECT_EQ(map.keys(),
                  QStringList({"access_class_ids", "access_roles", "access_type", "module_id", "title", "url"}));
        EXPECT_EQ(map.value("access_roles").toArray().size(), c.roles.size());
    }
    EXPECT_EQ(LinkModuleModel::fromMap(linkJson(R"({"id":"m","name":"Umum","created_by":null})")).toMap(),
              linkJson(R"({"name":"Umum"})"));
}

TEST(LinkModel, RowsWithMissingOrMistypedValuesAreRefused)
{
    for (const char* row : {
             R"({"module_id":"m","title":"T","url":"u"})",
             R"({"id":"l","module_id":"m","title":"T"})",
             R"({"id":"l","module_id":"m","title":"T","url":"u","access_roles":"bk"})",
             R"({"id":"l","module_id":"m","title":"T","url":"u","access_class_ids":[7]})",
             R"({"id":"l","module_id":"m","title":"T","url":"u","created_by":5})",
             R"({"id":"l","module_id":"m","title":"T","url":"u","created_at":"kemarin"})",
         })
        EXPECT_THROW(LinkModel::fromMap(linkJson(row)), RowFormatException) << row;
    EXPECT_THROW(LinkModuleModel::fromMap(linkJson(R"({"id":"m"})")), RowFormatException);
}

TEST(LinkModel, AccessSettingsAdmitTheRolesAndHomeroomClassesTheyName)
{
    const auto link = [](const char* type, QStringList roles, QStringList classes) {
        LinkModel l;
        l.accessType = QString::fromLatin1(type);
        l.accessRoles = std::move(roles);
        l.accessClassIds = std::move(classes);
        return l;
    };
    const QStringList teacher = {"wali_kelas", "guru_mapel"};
    const QSet<QString> leads = {"c1"};
    const struct {
        LinkModel link;
        QStringList roles;
        QSet<QString> classes;
        bool admitted;
    } cases[] = {
        {link("all", {}, {}), {}, {}, true},
        {link("something_else", {"admin"}, {}), teacher, {}, true},
        {link("role", {"bk", "guru_mapel"}, {}), teacher, {}, true},
        {link("role", {"admin"}, {}), teacher, leads, false},
        {link("role", {}, {}), teacher, leads, false},
        {link("wali_kelas_class", {}, {"c2", "c1"}), teacher, leads, true},
        {link("wali_kelas_class", {}, {"c2"}), teacher, leads, false},
        {link("wali_kelas_class", {"wali_kelas"}, {}), teacher, leads, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.link.admits(c.roles, c.classes), c.admitted)
            << c.link.accessType.toStdString() << " " << c.link.accessRoles.join(',').toStdString();
}

} // namespace
