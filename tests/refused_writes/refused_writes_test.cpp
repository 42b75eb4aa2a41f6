// The services' updates and deletes of one row against the demo school: a write that changes no
// row is a failure, never a success. Each case runs twice, once as a user whom the access rules
// keep from the row (they hide it without an error, so nothing is written and nothing is said)
// and once as a user who may write it, after another client removed the row.
#include "models/bk_layanan_model.h"
#include "models/sk_tpm_model.h"
#include "services/admin_service.h"
#include "services/app_credential_service.h"
#include "services/bk_service.h"
#include "services/bos_template_service.h"
#include "services/musrif_service.h"
#include "services/piket_service.h"
#include "services/rapor_service.h"
#include "services/sk_tpm_service.h"
#include "services/update_service.h"
#include "services/wali_kelas_service.h"

#include "app_support/staff_session.h"
#include "bk/bk_session.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kNoRowChanged =
    QStringLiteral("data sudah diubah atau dihapus pengguna lain, atau Anda tidak berhak mengubahnya");

QString email(const char* account) { return QString::fromLatin1(account) + QStringLiteral("@demo.wiramani.id"); }

using Write = std::function<QCoro::Task<>(supabase::SupabaseClient&, QString id, QJsonObject row)>;

struct Case {
    const char* what;
    const char* table;
    const char* pick;    // the WHERE text that picks the row written
    const char* writer;  // an account that may write the row
    const char* refused; // an account that may not
    const char* failure; // the operation's prefix before the reason ("": the service adds none)
    Write write;
    const char* storedIn = nullptr; // the table holding the rows, when `table` is a view over it
};

class RefusedWritesTest : public ts::BkSessionTest {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
};

// The cases: each service's single-row updates and deletes, a table's dependants before the
// table's own rows (removing a row takes its dependants with it).
const Case kCases[] = {
    {"counselling service delete", "bk_layanan", "true", "bk", "bk2", "Gagal menghapus data: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BkService(c).deleteLayanan(id);
     }},
    {"student plan update", "bk_program_siswa", "true", "bk", "gurumapel", "Gagal mengubah data: ",
     [](supabase::SupabaseClient& c, QString, QJsonObject row) -> QCoro::Task<> {
         BkProgramSiswaModel entry = BkProgramSiswaModel::fromMap(row);
         co_await BkService(c).updateProgramSiswa(entry);
     }},
    {"student plan delete", "bk_program_siswa", "true", "bk", "gurumapel", "Gagal menghapus data: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BkService(c).deleteProgramSiswa(id);
     }},
    {"counselling programme delete", "bk_program", "true", "admin", "bk2", "Gagal menghapus data: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BkService(c).deleteProgram(id);
     }},
    {"suspension approval", "bk_skorsing", "status = 'diajukan'", "kesiswaan", "gurumapel", "Gagal mengubah data: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BkService(c).setujuiSkorsing(id);
     }},
    {"suspension delete", "bk_skorsing", "true", "kesiswaan", "walikelas", "Gagal menghapus data: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BkService(c).deleteSkorsing(id);
     }},
    {"template item update", "bos_template_item", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BosTemplateService(c).updateItem(
             id, BosTemplateItemWrite{QStringLiteral("Kertas"), {}, {}, {}, {}, 5000.0});
     }},
    {"template item delete", "bos_template_item", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BosTemplateService(c).deleteItem(id);
     }},
    {"budget template update", "bos_template", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BosTemplateService(c).updateTemplate(id, QStringLiteral("Template Baru"), std::nullopt);
     }},
    {"budget template delete", "bos_template", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BosTemplateService(c).deleteTemplate(id);
     }},
    {"budget category update", "bos_kategori", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BosKategoriService(c).updateKategori(id, QStringLiteral("ZZ"), QStringLiteral("Lain"), std::nullopt);
     }},
    {"budget category delete", "bos_kategori", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BosKategoriService(c).deleteKategori(id);
     }},
    {"budget unit delete", "bos_satuan", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await BosSatuanService(c).deleteSatuan(id);
     }},
    {"app version update", "app_versions", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         UpdateService service(c);
         co_await service.updateVersion(id, {{QStringLiteral("changelog"), QStringLiteral("Perbaikan")}});
     }},
    {"app version delete", "app_versions", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         UpdateService service(c);
         co_await service.deleteVersion(id);
     }},
    {"decree update", "sk_tpm_docs", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject row) -> QCoro::Task<> {
         co_await SkTpmService(c).updateDoc(id, SkTpmDoc::fromMap(row));
     }},
    {"decree delete", "sk_tpm_docs", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await SkTpmService(c).deleteDoc(id);
     }},
    {"manual part decision cleared", "rapor_extras", "true", "kurikulum", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await RaporService(c).clearKeputusan(id);
     }},
    {"manual part absences cleared", "rapor_extras", "true", "kurikulum", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await RaporService(c).clearManualAttendance(id);
     }},
    {"report-card lock", "rapor_configs", "true", "kurikulum", "gurumapel", "Gagal menyimpan konfigurasi rapor: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await RaporService(c).setLocked(id, true);
     }},
    {"report-card configuration delete", "rapor_configs", "true", "kurikulum", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await RaporService(c).deleteConfig(id);
     }},
    {"credential update", "app_credentials", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await AppCredentialService(c).updateCredential(id, QStringLiteral("Emis"), std::nullopt,
                                                           QStringLiteral("baru-123"), QStringLiteral("operator"));
     },
     "private.app_credentials_store"},
    {"credential delete", "app_credentials", "true", "admin", "gurumapel", "",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::Task<> {
         co_await AppCredentialService(c).deleteCredential(id);
     },
     "private.app_credentials_store"},
    {"leave permission update", "permission_requests", "true", "admin", "gurumapel", "Gagal mengubah data: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::
                                                                  Task<> {
                                                                      co_await WaliKelasService(c).updatePermission(
                                                                          id, {{QStringLiteral("description"),
                                                                                QStringLiteral("Ubah")}});
                                                                  }},
    {"leave permission delete", "permission_requests", "true", "admin", "gurumapel", "Gagal menghapus data: ",
     [](supabase::SupabaseClient& c, QString id,
        QJsonObject) -> QCoro::Task<> { co_await WaliKelasService(c).deletePermission(id); }},
    {"duty roster day removed", "piket_schedule", "true", "kurikulum", "gurumapel", "Gagal menghapus data: ",
     [](supabase::SupabaseClient& c, QString,
        QJsonObject row) -> QCoro::
                             Task<> {
                                 co_await PiketService(c).removePiketSchedule(
                                     row.value(QStringLiteral("user_id")).toString(),
                                     row.value(QStringLiteral("day")).toInt());
                             }},
    {"memorised part unmarked", "tahfidz", "true", "admin", "gurumapel", "Gagal menghapus data: ",
     [](supabase::SupabaseClient& c, QString,
        QJsonObject row) -> QCoro::
                             Task<> {
                                 co_await MusrifService(c).unmarkTahfidz(
                                     row.value(QStringLiteral("student_id")).toString(),
                                     row.value(QStringLiteral("juz")).toInt());
                             }},
    {"user update", "users", "email = 'yayasan@demo.wiramani.id'", "admin", "gurumapel", "Gagal mengubah data: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject)
         -> QCoro::
             Task<> {
                 co_await AdminService(c).updateUser(id, {{QStringLiteral("full_name"), QStringLiteral("Nama Baru")}});
             }},
    {"room update", "rooms", "true", "admin", "gurumapel", "Gagal mengubah data: ",
     [](supabase::SupabaseClient& c, QString id,
        QJsonObject) -> QCoro::
                         Task<> {
                             co_await AdminService(c).updateRoom(id, {{QStringLiteral("capacity"), 7}});
                         }},
    {"link delete", "links", "true", "admin", "gurumapel", "Gagal menghapus data: ",
     [](supabase::SupabaseClient& c, QString id,
        QJsonObject) -> QCoro::Task<> { co_await AdminService(c).deleteLink(id); }},
    {"link module update", "link_modules", "true", "admin", "gurumapel", "Gagal mengubah data: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject)
         -> QCoro::
             Task<> {
                 co_await AdminService(c).updateLinkModule(id, {{QStringLiteral("name"), QStringLiteral("Modul")}});
             }},
    {"book delete", "books", "true", "admin", "gurumapel", "Gagal menghapus data: ",
     [](supabase::SupabaseClient& c, QString id,
        QJsonObject) -> QCoro::Task<> { co_await AdminService(c).deleteBook(id); }},
    {"student card update", "student_cards", "true", "admin", "gurumapel", "Gagal mengubah data: ",
     [](supabase::SupabaseClient& c, QString id, QJsonObject) -> QCoro::
                                                                  Task<> {
                                                                      co_await AdminService(c).updateStudentCard(
                                                                          id, {{QStringLiteral("full_name"),
                                                                                QStringLiteral("Nama")}});
                                                                  }},
};

} // namespace

TEST_F(RefusedWritesTest, AWriteThatChangesNoRowFailsWhetherTheRowIsGoneOrKeptFromTheUser)
{
    // A second counsellor, whose rights reach only the counselling rows of their own.
    ts::createStaff(localbase(), email("bk2"), QStringLiteral("Konselor Kedua"), QStringLiteral("bk"));
    // The demo's one decree and one credential twice, for each one's update and delete.
    for (const char* table : {"public.sk_tpm_docs", "private.app_credentials_store"})
        localbase().db().exec(QStringLiteral("INSERT INTO %1 SELECT (jsonb_populate_record(NULL::%1, to_jsonb(d) || "
                                             "jsonb_build_object('id', gen_random_uuid()))).* FROM %1 d")
                                  .arg(QString::fromLatin1(table)));
    std::map<QString, supabase::SupabaseClient*> clients;
    const auto as = [&](const char* account) -> supabase::SupabaseClient& {
        const QString address = email(account);
        if (!clients.count(address))
            clients[address] = &clientAs(
                localbase(), address, 100,
                QString::fromLatin1(std::string_view(account) == "bk2" ? ts::kStaffPassword : ts::kDemoPassword));
        return *clients[address];
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const QString table = QString::fromLatin1(c.storedIn ? c.storedIn : c.table);
        const QString rowText =
            scalar(QStringLiteral("SELECT row_to_json(t) FROM (SELECT * FROM %1 WHERE %2 ORDER BY id LIMIT 1) t")
                       .arg(table, QString::fromLatin1(c.pick)));
        const QJsonObject row = QJsonDocument::fromJson(rowText.toUtf8()).object();
        const QString id = row.value(QStringLiteral("id")).toString();
        if (id.isEmpty()) {
            ADD_FAILURE() << "the demo school holds no row of " << c.table;
            continue;
        }

        const QString prefix = QString::fromUtf8(c.failure);
        const QString failure =
            prefix.isEmpty() ? kNoRowChanged : QStringLiteral("Exception: ") + prefix + kNoRowChanged;

        // Kept from the user by the access rules, which answer no row and no error: it fails, the
        // row is as it was.
        EXPECT_EQ(ts::outcome(c.write(as(c.refused), id, row)), failure) << c.refused;
        EXPECT_EQ(scalar(QStringLiteral("SELECT row_to_json(t) FROM %1 t WHERE id = '%2'").arg(table, id)), rowText);

        // Removed by another client meanwhile: the allowed user is told nothing changed, and why.
        localbase().db().exec(QStringLiteral("DELETE FROM %1 WHERE id = '%2'").arg(table, id));
        EXPECT_EQ(ts::outcome(c.write(as(c.writer), id, row)), failure) << c.writer;
    }
}
