// The accounts archive, reached through the login form and the drawer as each role reaches it.
//
// The administrator: the seed's entries by name from Z to A, every password hidden as eight dots
// whatever its length, one card's password shown and hidden again, copies that put the password
// itself on the clipboard, the form's checks in their order, an entry with a blank password and a
// blank description, the stored column in its encrypted form, a legacy clear entry read as it is
// and encrypted when it is saved, a refused write whose notice holds the backend's message only
// (never the failing row), a deletion after its question, and the empty archive.
//
// The administrative office: the same entries without the plus button and the cards' menus, a
// shown and a copied password, its writes refused by the database, a refused load kept over the
// entries, and the empty archive's text. A subject teacher reads nothing and writes nothing.
#include "config/routes.h"
#include "screens/admin/admin_credential_screen.h"
#include "services/app_credential_service.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_reads.h"
#include "platform/clipboard.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

TEST(AppCredentialModelTest, ReadsTheFourTextsAndAnOptionalNote)
{
    const QJsonObject full{{"id", "c1"},
                           {"app_name", "EMIS"},
                           {"username", "op"},
                           {"password", "r4h"},
                           {"description", "Catat"},
                           {"created_by", "u1"},
                           {"created_at", "2026-12-01T09:00:00+07:00"}};
    const AppCredentialModel entry = AppCredentialModel::fromMap(full);
    EXPECT_EQ(QStringList({entry.id, entry.appName, entry.username, entry.password, *entry.description}),
              QStringList({"c1", "EMIS", "op", "r4h", "Catat"}));
    QJsonObject noNote = full;
    noNote["description"] = QJsonValue::Null;
    EXPECT_FALSE(AppCredentialModel::fromMap(noNote).description.has_value());
    EXPECT_TRUE(AppCredentialModel::fromMap(noNote).toMap().value("description").isNull());
    for (const char* key : {"id", "app_name", "username", "password"}) {
        QJsonObject broken = full;
        broken.remove(QString::fromLatin1(key));
        EXPECT_THROW(AppCredentialModel::fromMap(broken), std::exception) << key << " missing";
        broken[QString::fromLatin1(key)] = 7;
        EXPECT_THROW(AppCredentialModel::fromMap(broken), std::exception) << key << " not text";
    }
}

class CredentialArchiveTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    AdminCredentialScreen* screen() const { return qobject_cast<AdminCredentialScreen*>(currentPage()); }

    // Signs `email` in through the form and opens "Arsip Akun" from the drawer.
    void openArchive(const QString& email, const QString& home)
    {
        openApp(QSize(460, 900));
        signIn(email, kDemoPassword);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == home; }, 30000));
        // The welcome toast would cover the title bar in the pictures.
        if (auto* close = screenWindow()->findChild<QWidget*>(QStringLiteral("toastClose"));
            close && close->isVisible())
            click(close);
        openFromDrawer(QStringLiteral("Arsip Akun"));
        ASSERT_TRUE(
            ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminCredentials; }, 8000));
        ASSERT_NE(screen(), nullptr);
        waitForCards();
    }
    // Opens the archive again from the drawer: the screen has no refresh action of its own.
    void reopen(CardList::State state = CardList::State::Cards)
    {
        EXPECT_EQ(screen()->refreshAction(), nullptr);
        openFromDrawer(QStringLiteral("Arsip Akun"));
        ASSERT_TRUE(
            ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminCredentials; }, 8000));
        ASSERT_NE(screen(), nullptr);
        waitForCards(state);
    }
    void waitForCards(CardList::State state = CardList::State::Cards)
    {
        ASSERT_TRUE(ts::waitUntil(
            [&] { return !screen()->loads()->isLoading() && screen()->cards()->state() == state; }, 8000));
    }
    QList<QWidget*> cards() const
    {
        QList<QWidget*> shown;
        for (QWidget* card : screen()->cards()->cards())
            if (card->objectName() == QLatin1String("credentialCard"))
                shown << card;
        return shown;
    }
    QStringList names() const
    {
        QStringList texts;
        for (QWidget* card : cards())
            texts << card->findChild<QLabel*>(QStringLiteral("credentialAppName"))->text();
        return texts;
    }
    QWidget* card(const QString& name) const
    {
        for (QWidget* c : cards())
            if (c->findChild<QLabel*>(QStringLiteral("credentialAppName"))->text() == name)
                return c;
        return nullptr;
    }
    static QString passwordShown(QWidget* card)
    {
        return card->findChild<QLabel*>(QStringLiteral("passwordValue"))->text();
    }
    template <typename T = QWidget> static T* part(QWidget* card, const char* name)
    {
        return card->findChild<T*>(QString::fromLatin1(name));
    }
    // Fills the open form; a null value leaves its field as it is.
    void fill(const char* appName, const char* username, const char* password, const char* description)
    {
        ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
        const auto set = [&](const char* field, const char* value) {
            if (value)
                ASSERT_NO_FATAL_FAILURE(
                    ts::typeInto(inDialog<toolkit::TextField>(QString::fromLatin1(field)), QString::fromUtf8(value)));
        };
        set("appNameField", appName);
        set("usernameField", username);
        set("passwordField", password);
        if (description)
            ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextArea>(QStringLiteral("descriptionField")),
                                                 QString::fromUtf8(description)));
    }
    void save() { click(inDialog(QStringLiteral("confirmButton"))); }
    void choose(const QString& name, const QString& entry)
    {
        ASSERT_NE(card(name), nullptr) << name.toStdString();
        EXPECT_EQ(ts::chooseInPopup(screen(), part(card(name), "credentialMenu"), entry),
                  QStringList({"Edit", "Hapus"}));
    }

    platform::ScopedOverride<platform::MemoryClipboard> clipboard;
};

TEST_F(CredentialArchiveTest, TheAdministratorKeepsTheAccounts)
{
    // An entry from before the encryption: its password is still clear text in the store.
    sql("INSERT INTO private.app_credentials_store (app_name, username, password_enc)"
        " VALUES ('Dapodik', 'operator.dapodik', 'dapodik-lama')");
    // One encrypted in the earlier form, its key stretched by iterated hashing.
    sql("INSERT INTO private.app_credentials_store (app_name, username, password_enc) VALUES ('Zakat Online', 'amil',"
        " 'enc:v1:' || encode(pgp_sym_encrypt('zakat-lama', private.credential_key(), 'cipher-algo=aes256'), 'base64'))");
    ASSERT_NO_FATAL_FAILURE(openArchive(QStringLiteral("admin@demo.wiramani.id"), AppRoutes::adminDashboard));
    EXPECT_EQ(names(), QStringList({"Zakat Online", "Wi-Fi Kantor", "Simpatika", "Google Classroom", "EMIS Kemenag",
                                    "Dapodik", "ARKAS"}));
    EXPECT_TRUE(screen()->canEdit());
    EXPECT_TRUE(screen()->findChild<QWidget*>(QStringLiteral("addCredentialButton"))->isVisible());
    for (QWidget* c : cards()) {
        EXPECT_EQ(passwordShown(c), "••••••••");
        EXPECT_NE(part(c, "credentialMenu"), nullptr);
    }
    EXPECT_EQ(part<QLabel>(card("Simpatika"), "usernameValue")->text(), "operator.simpatika");
    EXPECT_EQ(part(card("Simpatika"), "credentialDescription"), nullptr);
    EXPECT_EQ(part<QLabel>(card("EMIS Kemenag"), "credentialDescription")->text(), "Akun operator madrasah untuk EMIS");
    ts::saveGrab(screenWindow(), QStringLiteral("credentials_admin"));
    click(part(card("Simpatika"), "credentialMenu"));
    ASSERT_TRUE(ts::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    ts::saveGrab(QApplication::activePopupWidget(), QStringLiteral("credentials_menu"));
    QApplication::activePopupWidget()->close();
    ASSERT_TRUE(ts::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));

    // One card shows its password; the others stay hidden. Copying gives the password itself.
    auto* eye = part<toolkit::IconButton>(card("EMIS Kemenag"), "togglePassword");
    EXPECT_EQ(eye->toolTip(), "Tampilkan");
    click(eye);
    EXPECT_EQ(passwordShown(card("EMIS Kemenag")), "Emis#Lestara2026");
    EXPECT_EQ(eye->toolTip(), "Sembunyikan");
    EXPECT_EQ(passwordShown(card("Simpatika")), "••••••••");
    EXPECT_EQ(passwordShown(card("Dapodik")), "••••••••");
    ts::saveGrab(screenWindow(), QStringLiteral("credentials_admin_shown"));
    click(eye);
    EXPECT_EQ(passwordShown(card("EMIS Kemenag")), "••••••••");
    click(part(card("Simpatika"), "copyPassword"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Password disalin")));
    EXPECT_EQ(clipboard->text(), "Simp4tika_MTs");
    EXPECT_EQ(passwordShown(card("Simpatika")), "••••••••");
    click(part(card("Google Classroom"), "copyUsername"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Username disalin")));
    EXPECT_EQ(clipboard->text(), "admin@lestara.sch.id");

    // The form's checks, in order, each a notice over the form, which stays open with its input.
    click(screen()->findChild<QWidget*>(QStringLiteral("addCredentialButton")));
    ASSERT_NO_FATAL_FAILURE(fill(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Tambah Akun Baru");
    // With room enough the whole form shows; it scrolls only when the window is too short.
    auto* scroll = inDialog<QScrollArea>(QStringLiteral("formScroll"));
    EXPECT_GE(scroll->viewport()->height(), scroll->widget()->sizeHint().height());
    EXPECT_TRUE(inDialog<toolkit::TextField>(QStringLiteral("appNameField"))->lineEdit()->hasFocus());
    EXPECT_FALSE(inDialog<toolkit::TextField>(QStringLiteral("passwordField"))->isTextVisible());
    struct Check {
        const char* appName;
        const char* username;
        const char* password;
        const char* notice;
    } checks[] = {
        {"   ", "", "", "Nama aplikasi wajib diisi"},
        {" Rapor ", " \t", "x", "Username wajib diisi"},
        {" Rapor ", " wali@lestara.sch.id ", "", "Password wajib diisi"},
    };
    for (const Check& c : checks) {
        ASSERT_NO_FATAL_FAILURE(fill(c.appName, c.username, c.password, "  "));
        save();
        EXPECT_TRUE(noticeShows(QString::fromUtf8(c.notice))) << c.notice << " / " << notice().toStdString();
        ASSERT_NE(dialog(), nullptr) << c.notice;
        EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("appNameField"))->text(), QString::fromUtf8(c.appName));
    }
    ts::saveGrab(screenWindow(), QStringLiteral("credentials_form"));
    // A password of blanks is kept as typed; a blank note is none.
    ASSERT_NO_FATAL_FAILURE(fill(" Rapor ", " wali@lestara.sch.id ", "   ", "  "));
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("Akun berhasil ditambahkan")));
    ASSERT_NO_FATAL_FAILURE(waitForCards());
    EXPECT_EQ(names().mid(0, 4), QStringList({"Zakat Online", "Wi-Fi Kantor", "Simpatika", "Rapor"}));
    EXPECT_EQ(sql("SELECT username || '|' || '[' || private.decrypt_credential(password_enc) || ']|' ||"
                  " (description IS NULL) || '|' ||"
                  " (created_by = (SELECT id FROM users WHERE email = 'admin@demo.wiramani.id'))"
                  " FROM private.app_credentials_store WHERE app_name = 'Rapor'"),
              "wali@lestara.sch.id|[   ]|true|true");
    EXPECT_EQ(part(card("Rapor"), "credentialDescription"), nullptr);
    // At rest the column holds ciphertext only, for every entry saved through the screen and the seed.
    EXPECT_EQ(sql("SELECT count(*) FROM private.app_credentials_store"
                  " WHERE password_enc NOT LIKE 'enc:v1:%' AND app_name <> 'Dapodik'"),
              "0");
    EXPECT_EQ(sql("SELECT count(*) FROM private.app_credentials_store WHERE password_enc LIKE '%Simp4tika%'"), "0");
    // A saved password's session key comes from a salted hash of the random key (OpenPGP S2K type 1,
    // the fifth byte), not from tens of thousands of hash rounds; the earlier form still reads.
    EXPECT_EQ(sql("SELECT get_byte(decode(substr(password_enc, 8), 'base64'), 4) FROM private.app_credentials_store"
                  " WHERE app_name = 'Rapor'"),
              "1");
    click(part(card("Zakat Online"), "togglePassword"));
    EXPECT_EQ(passwordShown(card("Zakat Online")), "zakat-lama");

    // The legacy entry shows its clear value and is stored encrypted once it is saved.
    click(part(card("Dapodik"), "togglePassword"));
    EXPECT_EQ(passwordShown(card("Dapodik")), "dapodik-lama");
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Dapodik"), QStringLiteral("Edit")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Edit Akun");
    EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("passwordField"))->text(), "dapodik-lama");
    EXPECT_EQ(inDialog<toolkit::TextArea>(QStringLiteral("descriptionField"))->text(), "");
    ASSERT_NO_FATAL_FAILURE(fill(nullptr, nullptr, nullptr, " Akun operator Dapodik "));
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("Akun berhasil diupdate")));
    EXPECT_EQ(sql("SELECT password_enc LIKE 'enc:v1:%' FROM private.app_credentials_store WHERE app_name = 'Dapodik'"),
              "t");
    EXPECT_EQ(sql("SELECT private.decrypt_credential(password_enc) || '|' || description"
                  " FROM private.app_credentials_store WHERE app_name = 'Dapodik'"),
              "dapodik-lama|Akun operator Dapodik");
    ASSERT_NO_FATAL_FAILURE(waitForCards());

    // A refused write tells why in a sentence, never the database's wording or the failing row.
    sql("ALTER TABLE private.app_credentials_store ADD CONSTRAINT no_test_notes CHECK (description <> 'tolak')");
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Simpatika"), QStringLiteral("Edit")));
    ASSERT_NO_FATAL_FAILURE(fill(nullptr, nullptr, nullptr, "tolak"));
    save();
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal: Isian tidak memenuhi aturan data."))) << notice().toStdString();
    // The form stays open over what was typed; mended there, it is stored and closes.
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(inDialog<toolkit::TextArea>(QStringLiteral("descriptionField"))->text(), "tolak");
    sql("ALTER TABLE private.app_credentials_store DROP CONSTRAINT no_test_notes");
    ASSERT_NO_FATAL_FAILURE(fill(nullptr, nullptr, nullptr, "diterima"));
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("Akun berhasil diupdate")));
    EXPECT_TRUE(ts::waitForNoDialog(screenWindow()));
    EXPECT_EQ(sql("SELECT description FROM private.app_credentials_store WHERE app_name = 'Simpatika'"), "diterima");
    ASSERT_NO_FATAL_FAILURE(waitForCards());

    // Deleting asks first.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Rapor"), QStringLiteral("Hapus")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Hapus Akun");
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(), "Hapus akun \"Rapor\"?");
    ts::saveGrab(screenWindow(), QStringLiteral("credentials_delete"));
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Akun dihapus")));
    EXPECT_EQ(sql("SELECT count(*) FROM private.app_credentials_store WHERE app_name = 'Rapor'"), "0");
    ASSERT_NO_FATAL_FAILURE(waitForCards());
    EXPECT_EQ(card(QStringLiteral("Rapor")), nullptr);

    sql("DELETE FROM private.app_credentials_store");
    ASSERT_NO_FATAL_FAILURE(reopen(CardList::State::Empty));
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("emptyText"))->text(), "Belum ada arsip akun");
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("emptyHint"))->text(),
              "Tap tombol + untuk menambah akun baru");
}

TEST_F(CredentialArchiveTest, TheOfficeReadsAndCopiesButTheDatabaseRefusesItsWrites)
{
    ASSERT_NO_FATAL_FAILURE(openArchive(QStringLiteral("tatausaha@demo.wiramani.id"), AppRoutes::tataUsahaDashboard));
    EXPECT_EQ(names(), QStringList({"Wi-Fi Kantor", "Simpatika", "Google Classroom", "EMIS Kemenag", "ARKAS"}));
    EXPECT_FALSE(screen()->canEdit());
    EXPECT_FALSE(screen()->findChild<QWidget*>(QStringLiteral("addCredentialButton"))->isVisible());
    for (QWidget* c : cards())
        EXPECT_EQ(part(c, "credentialMenu"), nullptr);
    click(part(card("Wi-Fi Kantor"), "togglePassword"));
    EXPECT_EQ(passwordShown(card("Wi-Fi Kantor")), "tu-wiramani-5G");
    ts::saveGrab(screenWindow(), QStringLiteral("credentials_office"));
    click(part(card("ARKAS"), "copyPassword"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Password disalin")));
    EXPECT_EQ(clipboard->text(), "Arkas.2026/BOS");

    // The database refuses the office's writes, whatever the client sends.
    AppCredentialService service(*session->client);
    const QString id = sql("SELECT id FROM private.app_credentials_store WHERE app_name = 'ARKAS'");
    const auto refusal = [](QCoro::Task<> write) {
        try {
            ts::waitFor(std::move(write));
        } catch (const supabase::PostgrestException& e) {
            return e.code();
        }
        return QStringLiteral("written");
    };
    const auto create = [&]() -> QCoro::Task<> {
        co_await service.createCredential(QStringLiteral("X"), std::nullopt, QStringLiteral("y"), QStringLiteral("z"));
    };
    EXPECT_EQ(refusal(create()), "42501");
    EXPECT_EQ(refusal(service.updateCredential(id, QStringLiteral("ARKAS"), std::nullopt, QStringLiteral("baru"),
                                               QStringLiteral("bendahara.bos"))),
              "42501");
    EXPECT_EQ(refusal(service.deleteCredential(id)), "42501");
    EXPECT_EQ(sql("SELECT count(*) FROM private.app_credentials_store"), "5");
    EXPECT_EQ(sql("SELECT private.decrypt_credential(password_enc) FROM private.app_credentials_store"
                  " WHERE app_name = 'ARKAS'"),
              "Arkas.2026/BOS");

    // A refused load is a notice; with nothing to show, the list offers "Coba Lagi", which loads
    // again.
    sql("REVOKE SELECT ON public.app_credentials FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(reopen(CardList::State::Error));
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal memuat: Anda tidak memiliki akses untuk melakukan tindakan ini.")))
        << notice().toStdString();
    sql("GRANT SELECT ON public.app_credentials TO authenticated");
    click(screen()->findChild<QWidget*>(QStringLiteral("retryButton")));
    ASSERT_NO_FATAL_FAILURE(waitForCards());
    EXPECT_EQ(names().size(), 5);

    sql("DELETE FROM private.app_credentials_store");
    ASSERT_NO_FATAL_FAILURE(reopen(CardList::State::Empty));
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("emptyHint"))->text(), "Belum ada data yang tersedia");
    ts::saveGrab(screenWindow(), QStringLiteral("credentials_office_empty"));
}

TEST_F(CredentialArchiveTest, ASubjectTeacherReadsAndWritesNothing)
{
    testing_support::waitFor(auth->init());
    ASSERT_TRUE(ts::signInWith(*auth, QStringLiteral("gurumapel@demo.wiramani.id"), kDemoPassword));
    AppCredentialService service(*session->client);
    EXPECT_TRUE(ts::waitFor(service.fetchCredentials()).isEmpty());
    EXPECT_THROW(ts::waitFor(service.createCredential(QStringLiteral("X"), std::nullopt, QStringLiteral("y"),
                                                      QStringLiteral("z"))),
                 supabase::PostgrestException);
    EXPECT_EQ(sql("SELECT count(*) FROM private.app_credentials_store"), "5");
}

} // namespace
