// The administrator's settings screens, each reached as the demo administrator does: signing in
// through the form and choosing the screen in the drawer.
//
// The link directory: the badge text of each access setting, and the screen:
// the seed's modules in the service's order, a module added, a link added with the editor's
// default role, the editor's all-or-none buttons and its refusal to save an empty choice, a link
// whose type went back to everyone stored without lists, a refused write, and a module deleted
// with its links.
//
// The institution profiles: the list by name from Z to A with only the rows a profile fills, the
// form's two refusals, a new profile, an edit that empties a field, a refused save that keeps the
// form and its input, and a deletion after its question.
//
// The logos: the size limit at its edge, a JPEG stored under a ".png" name, a replacement that
// deletes the old picture, a cancelled choice, a refused removal that keeps both the name and the
// picture, a removal, and a refused read that ends the loading without "Terhubung".
//
// The versions: the link history's rules, and the screen: the seed's versions highest first with
// "Terpasang", a code refused and then taken trimmed, a new version's times with their offset, an
// edit that clears a link and keeps the times, a deletion, and a refused load told as such.
#include "config/routes.h"
#include "screens/admin/admin_version_screen.h"
#include "screens/admin/app_settings_screen.h"
#include "screens/admin/institution_settings_screen.h"
#include "screens/admin/link_dialog.h"
#include "screens/admin/manage_links_screen.h"
#include "screens/admin/version_form_dialog.h"
#include "widgets/card_list.h"

#include "toolkit/widgets/icon_button.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_reads.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

TEST(LinkAccessLabelTest, NamesWhoMayOpenALink)
{
    struct Case {
        const char* type;
        QStringList roles;
        QStringList classNames;
        const char* label;
    } cases[] = {
        {"all", {}, {}, "Semua"},
        {"role", {"admin", "musrif"}, {}, "Role: Admin, Musrif/Musrifah"},
        {"role", {"bk"}, {}, "Role: bk"},
        {"wali_kelas_class", {}, {"7A", "8A"}, "Wali Kelas: 7A, 8A"},
        {"wali_kelas_class", {}, {}, "Wali Kelas: kelas tertentu"},
        {"lain", {"admin"}, {}, "Semua"},
    };
    for (const Case& c : cases) {
        LinkModel link;
        link.accessType = QString::fromLatin1(c.type);
        link.accessRoles = c.roles;
        link.accessClassNames = c.classNames;
        EXPECT_EQ(linkAccessLabel(link), QString::fromUtf8(c.label)) << c.type;
    }
}

class ManageLinksTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    ManageLinksScreen* screen() const
    {
        QWidget* page = currentPage();
        if (auto* own = qobject_cast<ManageLinksScreen*>(page))
            return own;
        return page ? page->findChild<ManageLinksScreen*>() : nullptr;
    }
    QStringList moduleNames() const
    {
        QStringList names;
        for (QLabel* label : screen()->findChildren<QLabel*>(QStringLiteral("moduleName")))
            if (label->isVisible())
                names << label->text();
        return names;
    }
    QWidget* moduleCard(const QString& name) const
    {
        for (QWidget* card : screen()->findChildren<QWidget*>(QStringLiteral("moduleCard")))
            if (card->isVisible() && card->findChild<QLabel*>(QStringLiteral("moduleName"))->text() == name)
                return card;
        return nullptr;
    }
    template <typename T = QWidget> T* inDialog(const QString& name) const
    {
        QDialog* open = dialog();
        return open ? open->findChild<T*>(name) : nullptr;
    }
    // The chip of `label` in the editor's section `section`.
    toolkit::Chip* chip(const char* section, const QString& label) const
    {
        for (toolkit::Chip* c : inDialog(QString::fromLatin1(section))->findChildren<toolkit::Chip*>())
            if (c->text() == label)
                return c;
        return nullptr;
    }
    // Fills the link editor and leaves it open.
    void fillLink(const QString& title, const QString& url, const QString& type)
    {
        ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("titleField")), title));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("urlField")), url));
        auto* types = inDialog<toolkit::DropDown>(QStringLiteral("accessTypeField"));
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(types, types->findData(type)));
        ts::runPosted();
    }
    void confirmDialog() { click(inDialog(QStringLiteral("confirmButton"))); }
};

TEST_F(ManageLinksTest, TheAdministratorKeepsTheDirectoryFromTheDrawer)
{
    openApp(QSize(480, 900));
    signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
    openFromDrawer(QStringLiteral("Kelola Link"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminLinks; }, 8000));
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return screen()->cards()->state() == CardList::State::Cards; }, 8000));
    // Modules by name from Z to A, as the service gives them.
    EXPECT_EQ(moduleNames(), QStringList({"Keuangan", "Aplikasi Kemenag", "Akademik Madrasah"}));
    QStringList badges;
    for (QLabel* badge : moduleCard(QStringLiteral("Akademik Madrasah"))->findChildren<QLabel*>("accessBadge"))
        badges << badge->text();
    EXPECT_EQ(badges, QStringList({"Wali Kelas: 7A, 7B", "Role: Guru Mapel, Kurikulum", "Semua"}));
    ts::saveGrab(screenWindow(), QStringLiteral("manage_links"));

    // A new module, its name trimmed.
    click(screen()->findChild<QWidget*>(QStringLiteral("addModuleButton")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("nameField")), QStringLiteral("  Zakat  ")));
    confirmDialog();
    ASSERT_TRUE(noticeShows(QStringLiteral("Modul link berhasil dibuat")));
    ASSERT_TRUE(ts::waitUntil([&] { return moduleNames().value(0) == QStringLiteral("Zakat"); }, 8000));

    // A link limited to a role keeps the editor's default "admin"; choosing all seven turns the
    // button to "Batal Semua", which empties the choice and stops "Simpan".
    click(moduleCard(QStringLiteral("Zakat"))->findChild<QWidget*>(QStringLiteral("addLinkButton")));
    ASSERT_NO_FATAL_FAILURE(fillLink(QStringLiteral(" Baznas "), QStringLiteral(" baznas.go.id "), "role"));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Tambah Link");
    EXPECT_TRUE(chip("roleChoices", QStringLiteral("Admin"))->isChecked());
    auto* toggle = inDialog(QStringLiteral("roleChoices"))->findChild<QPushButton*>(QStringLiteral("toggleAllButton"));
    EXPECT_EQ(toggle->text(), "Semua Role");
    // The editor neither grows nor moves while chips are ticked: its buttons stay under the pointer.
    QDialog* editor = dialog();
    const auto placeOf = [&](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QRect save = placeOf(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    const QSize editorSize = editor->size();
    const QRect toggleAt = placeOf(toggle);
    const auto stayed = [&] {
        ts::runPosted();
        EXPECT_EQ(editor->size(), editorSize);
        EXPECT_EQ(placeOf(inDialog<QPushButton>(QStringLiteral("confirmButton"))), save);
        EXPECT_EQ(placeOf(toggle).right(), toggleAt.right());
        EXPECT_EQ(placeOf(toggle).top(), toggleAt.top());
    };
    click(toggle);
    EXPECT_EQ(toggle->text(), "Batal Semua");
    stayed();
    click(toggle);
    stayed();
    EXPECT_FALSE(inDialog<QPushButton>(QStringLiteral("confirmButton"))->isEnabled());
    EXPECT_TRUE(
        inDialog(QStringLiteral("roleChoices"))->findChild<QLabel*>(QStringLiteral("choiceMissing"))->isVisible());
    click(chip("roleChoices", QStringLiteral("Piket")));
    stayed();
    click(chip("roleChoices", QStringLiteral("Admin")));
    stayed();
    EXPECT_TRUE(inDialog<QPushButton>(QStringLiteral("confirmButton"))->isEnabled());
    ts::saveGrab(screenWindow(), QStringLiteral("link_dialog"));
    confirmDialog();
    ASSERT_TRUE(noticeShows(QStringLiteral("Link berhasil dibuat")));
    EXPECT_EQ(sql("SELECT title || '|' || url || '|' || access_type || '|' || access_roles::text || '|' || "
                  "access_class_ids::text FROM links WHERE title = 'Baznas'"),
              "Baznas|baznas.go.id|role|{piket,admin}|{}");

    // Edited back to everyone: both lists stored empty, the editor's other choices dropped.
    ASSERT_TRUE(ts::waitUntil([&] { return moduleCard(QStringLiteral("Zakat"))->findChild<QWidget*>("linkRow"); }));
    click(moduleCard(QStringLiteral("Zakat"))->findChild<QWidget*>(QStringLiteral("editLinkButton")));
    ASSERT_NO_FATAL_FAILURE(fillLink(QStringLiteral("Baznas"), QStringLiteral("https://baznas.go.id"), "all"));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Edit Link");
    confirmDialog();
    ASSERT_TRUE(noticeShows(QStringLiteral("Link berhasil diperbarui")));
    EXPECT_EQ(sql("SELECT access_type || '|' || access_roles::text || '|' || access_class_ids::text FROM links "
                  "WHERE title = 'Baznas'"),
              "all|{}|{}");

    // A refused write says so with its prefix, the form still open over the name; allowed again,
    // the same form stores the module and closes.
    sql("REVOKE INSERT ON public.link_modules FROM authenticated");
    click(screen()->findChild<QWidget*>(QStringLiteral("addModuleButton")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("nameField")), QStringLiteral("Infaq")));
    confirmDialog();
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal membuat modul: ")); }, 8000))
        << notice().toStdString();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("nameField"))->text(), "Infaq");
    EXPECT_EQ(moduleNames().size(), 4);
    sql("GRANT INSERT ON public.link_modules TO authenticated");
    confirmDialog();
    ASSERT_TRUE(noticeShows(QStringLiteral("Modul link berhasil dibuat")));
    EXPECT_TRUE(ts::waitForNoDialog(screenWindow()));
    EXPECT_EQ(sql("SELECT count(*) FROM link_modules WHERE name = 'Infaq'"), "1");
    ASSERT_TRUE(ts::waitUntil([&] { return moduleNames().size() == 5; }, 8000));

    // The module goes with its links.
    click(moduleCard(QStringLiteral("Zakat"))->findChild<QWidget*>(QStringLiteral("deleteModuleButton")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
              "Yakin ingin menghapus modul \"Zakat\" dan semua link di dalamnya?");
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Modul link berhasil dihapus")));
    EXPECT_EQ(sql("SELECT count(*) FROM links WHERE title = 'Baznas'"), "0");
    ASSERT_TRUE(ts::waitUntil([&] { return moduleNames().size() == 4; }, 8000));
}

class InstitutionSettingsTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    InstitutionSettingsScreen* screen() const { return qobject_cast<InstitutionSettingsScreen*>(currentPage()); }
    QList<QWidget*> profileCards() const
    {
        QList<QWidget*> shown;
        for (QWidget* card : screen()->findChildren<QWidget*>(QStringLiteral("profileCard")))
            if (card->isVisible())
                shown << card;
        return shown;
    }
    QWidget* cardOf(const QString& name) const
    {
        for (QWidget* card : profileCards())
            if (card->findChild<QLabel*>(QStringLiteral("profileName"))->text() == name)
                return card;
        return nullptr;
    }
    bool listed(const QString& name) const { return cardOf(name) != nullptr; }
    void choose(QWidget* card, const QString& entry)
    {
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(ts::chooseInPopup(screen(), card->findChild<QWidget*>(QStringLiteral("profileMenu")), entry),
                  QStringList({"Edit", "Hapus"}));
        ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    }
    template <typename T = toolkit::TextField> T* field(const char* name) const
    {
        return dialog()->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(InstitutionSettingsTest, TheAdministratorKeepsTheLetterheads)
{
    const QString ma = QStringLiteral("Madrasah Aliyah Swasta Lestara Wiramani");
    const QString mts = QStringLiteral("Madrasah Tsanawiyah Swasta Lestara Wiramani");
    openApp(QSize(480, 900));
    signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
    openFromDrawer(QStringLiteral("Profil Institusi"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminInstitution; }, 8000));
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return profileCards().size() == 2; }, 8000));
    EXPECT_EQ(screen()->profiles().value(0).name, mts);
    EXPECT_EQ(screen()->appBar()->title(), "Profil Instansi");
    EXPECT_EQ(screen()->refreshAction(), nullptr);
    // Only the rows a profile fills: the junior school has no Arabic address.
    EXPECT_NE(cardOf(ma)->findChild<QWidget*>(QStringLiteral("arabicRow")), nullptr);
    EXPECT_EQ(cardOf(mts)->findChild<QWidget*>(QStringLiteral("arabicRow")), nullptr);
    EXPECT_EQ(cardOf(mts)->findChild<QWidget*>(QStringLiteral("nipRow"))->property("value").toString(),
              "197305121999031002");
    ts::saveGrab(screenWindow(), QStringLiteral("institution_settings"));

    // A new profile: a blank name, then a missing address, are refused with the form open.
    click(screen()->findChild<QWidget*>(QStringLiteral("addProfileButton")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Tambah Profil");
    // Every field leads with its icon, so all their texts start at one edge; the two-line fields
    // show both their lines whole.
    {
        QMap<QString, int> starts;
        for (const char* name : {"nameField", "addressField", "headmasterField", "nipField", "yayasanField",
                                 "shortNameField", "arabicField"}) {
            auto* decorator = field<toolkit::InputDecorator>(name);
            ASSERT_NE(decorator, nullptr) << name;
            QWidget* editor = decorator->findChild<QLineEdit*>();
            if (!editor)
                editor = decorator->findChild<QPlainTextEdit*>();
            starts.insert(QString::fromLatin1(name), editor->mapTo(dialog(), QPoint(0, 0)).x());
        }
        for (auto it = starts.cbegin(); it != starts.cend(); ++it)
            EXPECT_EQ(it.value(), starts.value(QStringLiteral("nameField"))) << it.key().toStdString();
        for (const char* name : {"addressField", "arabicField"}) {
            auto* area = field<toolkit::TextArea>(name);
            QPlainTextEdit* edit = area->textEdit();
            EXPECT_GE(edit->viewport()->height(), 2 * edit->fontMetrics().lineSpacing()) << name;
            EXPECT_LE(edit->mapTo(area, QPoint(0, edit->height())).y(), int(area->containerRect().bottom()) + 1)
                << name << " ends inside its outline";
        }
    }
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("nameField"), QStringLiteral("   ")));
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Nama harus diisi")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("nameField"), QStringLiteral(" Alpha School ")));
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Alamat harus diisi")));
    ASSERT_NE(dialog(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field<toolkit::TextArea>("addressField"), QStringLiteral("Jl. Baru 1")));
    ts::runPosted();
    ts::saveGrab(screenWindow(), QStringLiteral("institution_form"));
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return listed(QStringLiteral("Alpha School")); }, 8000));
    EXPECT_EQ(sql("SELECT address || '|' || yayasan_name || '|' || short_name FROM institution_profiles "
                  "WHERE name = 'Alpha School'"),
              "Jl. Baru 1||");
    EXPECT_EQ(screen()->profiles().last().name, "Alpha School");

    // An edit keeps the id; an emptied foundation name is written as "" and its row goes.
    const QString id =
        sql("SELECT id FROM institution_profiles WHERE name = 'Madrasah Aliyah Swasta Lestara Wiramani'");
    ASSERT_NO_FATAL_FAILURE(choose(cardOf(ma), QStringLiteral("Edit")));
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Edit Profil");
    EXPECT_EQ(field("yayasanField")->text(), "Yayasan Pendidikan Islam Lestara Wiramani");
    // Two lines of Arabic address, typed through the input method as Arabic arrives from a
    // keyboard layout, both show whole in their field.
    auto* arabicArea = field<toolkit::TextArea>("arabicField");
    const auto commit = [](QWidget* editor, const QString& text) {
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(editor, &typed);
    };
    click(arabicArea->textEdit());
    ts::pressKey(arabicArea->textEdit(), Qt::Key_A, Qt::ControlModifier);
    commit(arabicArea->textEdit(), QString::fromUtf8("\u0634\u0627\u0631\u0639 \u0627\u0644\u0645\u0639\u0647\u062f"));
    ts::pressKey(arabicArea->textEdit(), Qt::Key_Return);
    commit(arabicArea->textEdit(), QString::fromUtf8("\u0645\u0627\u0631\u0648\u0646\u062c\u064a"));
    ts::runPosted();
    EXPECT_EQ(arabicArea->textEdit()->blockCount(), 2);
    EXPECT_EQ(arabicArea->textEdit()->verticalScrollBar()->maximum(), 0) << "a line of the two is cut off";
    ts::saveGrab(screenWindow(), QStringLiteral("institution_form_edit"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("yayasanField"), QString()));
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; }, 8000));
    EXPECT_EQ(sql("SELECT yayasan_name FROM institution_profiles WHERE id = '" + id + "'"), "");
    ASSERT_TRUE(ts::waitUntil(
        [&] { return cardOf(ma) && !cardOf(ma)->findChild<QWidget*>(QStringLiteral("yayasanRow")); }, 8000));

    // A refused save is a notice; the form stays with its input.
    sql("REVOKE UPDATE ON public.institution_profiles FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(choose(cardOf(mts), QStringLiteral("Edit")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("shortNameField"), QStringLiteral("MTs LW")));
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal: ")); }, 8000))
        << notice().toStdString();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(field("shortNameField")->text(), "MTs LW");
    EXPECT_EQ(dialog()->findChild<QPushButton*>(QStringLiteral("confirmButton"))->text(), "Simpan");
    sql("GRANT UPDATE ON public.institution_profiles TO authenticated");
    dialog()->reject();
    EXPECT_TRUE(dialogClosed());

    // Deleted after its question.
    ASSERT_NO_FATAL_FAILURE(choose(cardOf(QStringLiteral("Alpha School")), QStringLiteral("Hapus")));
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(), "Hapus \"Alpha School\"?");
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Profil dihapus")));
    EXPECT_EQ(sql("SELECT count(*) FROM institution_profiles"), "2");
    ASSERT_TRUE(ts::waitUntil([&] { return profileCards().size() == 2; }, 8000));
}

class AppSettingsTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    AppSettingsScreen* screen() const { return qobject_cast<AppSettingsScreen*>(currentPage()); }
    QWidget* card(const char* name) const { return screen()->findChild<QWidget*>(QString::fromLatin1(name)); }
    QString row(const char* name) const
    {
        return screen()->findChild<QWidget*>(QString::fromLatin1(name))->findChild<QLabel*>("infoValue")->text();
    }
    // A JPEG picture, padded after its end to `size` bytes when asked.
    static QByteArray jpeg(qsizetype size = 0)
    {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        if (size > bytes.size())
            bytes.append(QByteArray(size - bytes.size(), '\0'));
        return bytes;
    }
    void pickApplicationLogo(const QByteArray& bytes)
    {
        picker->enqueueFiles({platform::PickedFile{.path = "/tmp/logo.jpg", .name = "logo.jpg", .bytes = bytes}});
        click(card("logoCard")->parentWidget()->findChild<QWidget*>(QStringLiteral("changeLogoButton")));
    }
    QString storedLogos()
    {
        return sql("SELECT string_agg(name, ',' ORDER BY name) FROM storage.objects WHERE bucket_id = 'logos'");
    }

    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
};

TEST_F(AppSettingsTest, TheAdministratorReplacesAndRemovesTheLogos)
{
    openApp(QSize(480, 900));
    signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
    openFromDrawer(QStringLiteral("Pengaturan"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminSettings; }, 8000));
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isLoading(); }, 8000));
    EXPECT_EQ(row("appVersion"), "24.04.27");
    EXPECT_EQ(row("connectionStatus"), "Terhubung");
    EXPECT_EQ(screen()->findChildren<QLabel*>(QStringLiteral("noLogoText")).size(), 2);
    ts::saveGrab(screenWindow(), QStringLiteral("app_settings"));

    // One byte over the limit is refused before anything is stored; the limit itself is taken,
    // under a ".png" name, the first upload deleting nothing.
    ASSERT_NO_FATAL_FAILURE(pickApplicationLogo(jpeg(AppSettingsScreen::kMaxLogoBytes + 1)));
    EXPECT_TRUE(noticeShows(QStringLiteral("Ukuran maksimal logo 2MB")));
    EXPECT_EQ(storedLogos(), "");
    ASSERT_NO_FATAL_FAILURE(pickApplicationLogo(jpeg(AppSettingsScreen::kMaxLogoBytes)));
    ASSERT_TRUE(noticeShows(QStringLiteral("Logo berhasil disimpan"), 15000)) << notice().toStdString();
    const QString first = sql("SELECT value FROM app_config WHERE key = 'logo_url'");
    EXPECT_TRUE(first.startsWith("logos/logo_") && first.endsWith(".png")) << first.toStdString();
    EXPECT_EQ(storedLogos(), first);
    EXPECT_EQ(screen()->logo(), first);
    EXPECT_EQ(sql("SELECT value FROM app_config WHERE key = 'kemenag_logo_url'"), "");

    // A replacement deletes the old picture; a cancelled choice changes nothing.
    // The next picture is named by the clock: it has to have moved past the first one's name.
    const qint64 firstStamp = first.mid(11, first.size() - 15).toLongLong();
    ASSERT_GT(firstStamp, 0) << first.toStdString();
    ASSERT_TRUE(
        ts::waitUntil([&] { return platform::Services::clock().now().toMSecsSinceEpoch() * 1000 > firstStamp; }));
    ASSERT_NO_FATAL_FAILURE(pickApplicationLogo(jpeg()));
    // The first save's notice may still be up: wait for the stored name to change.
    ASSERT_TRUE(
        ts::waitUntil([&] { return sql("SELECT value FROM app_config WHERE key = 'logo_url'") != first; }, 15000));
    ASSERT_TRUE(noticeShows(QStringLiteral("Logo berhasil disimpan"), 15000));
    const QString second = sql("SELECT value FROM app_config WHERE key = 'logo_url'");
    ASSERT_TRUE(ts::waitUntil([&] { return screen()->logo() == second; }, 8000));
    EXPECT_NE(second, first);
    EXPECT_TRUE(ts::waitUntil([&] { return storedLogos() == second; }, 8000)) << storedLogos().toStdString();
    picker->enqueueCancel();
    click(card("logoCard")->parentWidget()->findChild<QWidget*>(QStringLiteral("changeLogoButton")));
    ts::settle(200); // the cancelled choice stores nothing
    EXPECT_EQ(screen()->logo(), second);

    // A refused removal keeps the name and the picture; then the removal.
    QWidget* remove = card("logoCard")->parentWidget()->findChild<QWidget*>(QStringLiteral("removeLogoButton"));
    ASSERT_TRUE(remove->isVisible());
    sql("REVOKE UPDATE ON public.app_config FROM authenticated");
    click(remove);
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal: ")); }, 8000))
        << notice().toStdString();
    sql("GRANT UPDATE ON public.app_config TO authenticated");
    EXPECT_EQ(sql("SELECT value FROM app_config WHERE key = 'logo_url'"), second);
    EXPECT_EQ(storedLogos(), second);
    click(remove);
    ASSERT_TRUE(noticeShows(QStringLiteral("Logo dihapus")));
    EXPECT_EQ(sql("SELECT value FROM app_config WHERE key = 'logo_url'"), "");
    EXPECT_EQ(storedLogos(), "");
    EXPECT_FALSE(screen()->logo().has_value());

    // A refused read shows its reason and "Coba Lagi" (not the page); the retry once the logos
    // can be read shows the page.
    sql("REVOKE SELECT ON public.app_config FROM authenticated");
    navigator()->pushNamed(AppRoutes::adminSettings);
    ASSERT_NE(screen(), nullptr);
    const QString error = ts::waitForLoadError(screen());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Gagal memuat: "))) << error.toStdString();
    EXPECT_FALSE(card("logoCard")->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(screenWindow(), screen(), QStringLiteral("app_settings_failed"));
    ASSERT_NE(retry, nullptr);
    sql("GRANT SELECT ON public.app_config TO authenticated");
    const int begun = ts::loadsBegun(screen());
    click(retry);
    ASSERT_TRUE(ts::waitForLoadAfter(screen(), begun));
    EXPECT_TRUE(card("logoCard")->isVisible());
    EXPECT_EQ(row("connectionStatus"), "Terhubung");
}

TEST(VersionLinkHistoryTest, KeepsTheNewestTenAndOffersWhatMatches)
{
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("https://x.id/%1.apk").arg(i);
    struct Case {
        const char* what;
        QStringList history;
        QString apk;
        QString exe;
        QStringList expected;
    } cases[] = {
        {"both new on a full list", ten, "a.apk", "b.exe", QStringList({"b.exe", "a.apk"}) + ten.mid(0, 8)},
        {"a known link keeps its place", ten, ten.at(4), "", ten},
        {"empty links add nothing", {"x"}, "", "", {"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_links::added(c.history, c.apk, c.exe), c.expected) << c.what;
    const QStringList stored{"https://a.id/App.apk", "https://b.id/x.exe", "https://c.id/happy.apk"};
    EXPECT_EQ(version_links::suggestions(stored, QString()), stored);
    EXPECT_EQ(version_links::suggestions(stored, QStringLiteral("APP")),
              QStringList({"https://a.id/App.apk", "https://c.id/happy.apk"}));
}

class AdminVersionTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    AdminVersionScreen* screen() const { return qobject_cast<AdminVersionScreen*>(currentPage()); }
    QWidget* cardOf(const QString& name) const
    {
        for (QWidget* card : screen()->findChildren<QWidget*>(QStringLiteral("versionCard")))
            if (card->isVisible()
                && card->findChild<QLabel*>(QStringLiteral("versionBadge"))->text() == QStringLiteral("v") + name)
                return card;
        return nullptr;
    }
    template <typename T = toolkit::TextField> T* field(const char* name) const
    {
        return dialog()->findChild<T*>(QString::fromLatin1(name));
    }
    void save() { click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton"))); }
};

TEST_F(AdminVersionTest, TheAdministratorRegistersReleases)
{
    openApp(QSize(480, 900));
    signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
    openFromDrawer(QStringLiteral("Versi Aplikasi"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminVersions; }, 8000));
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return cardOf(QStringLiteral("24.03.15")) != nullptr; }, 8000));
    EXPECT_EQ(screen()->versions().value(0).versionName, "24.04.27");
    EXPECT_NE(cardOf(QStringLiteral("24.04.27"))->findChild<QLabel*>(QStringLiteral("installedBadge")), nullptr);
    EXPECT_EQ(cardOf(QStringLiteral("24.03.15"))->findChild<QLabel*>(QStringLiteral("installedBadge")), nullptr);
    EXPECT_TRUE(cardOf(QStringLiteral("24.03.15"))
                    ->findChild<QWidget*>(QStringLiteral("apkState"))
                    ->property("present")
                    .toBool());
    ts::saveGrab(screenWindow(), QStringLiteral("admin_versions"));

    // A code that is not a whole number keeps the form open; " 12 " is taken as 12.
    click(screen()->findChild<QWidget*>(QStringLiteral("addVersionButton")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("nameField"), QStringLiteral(" 24.08.03 ")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("codeField"), QStringLiteral("12a")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("apkField"), QStringLiteral("https://x.id/files/app.apk")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("exeField"), QStringLiteral("https://x.id/files/app.exe")));
    save();
    ASSERT_TRUE(ts::waitUntil([&] { return field("codeField")->errorText() == "Harus angka"; }));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(field("codeField")->errorText(), "Harus angka");
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("codeField"), QStringLiteral(" 12 ")));
    ts::saveGrab(screenWindow(), QStringLiteral("admin_version_form"));
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("Versi ditambahkan")));
    EXPECT_EQ(sql("SELECT version_code || '|' || version_name || '|' || coalesce(changelog, 'null') || '|' || "
                  "exe_url FROM app_versions WHERE version_name = '24.08.03'"),
              "12|24.08.03|null|https://x.id/files/app.exe");
    EXPECT_EQ(sql("SELECT abs(extract(epoch FROM released_at - now())) < 120 FROM app_versions "
                  "WHERE version_name = '24.08.03'"),
              "t");
    EXPECT_EQ(version_links::load(), QStringList({"https://x.id/files/app.exe", "https://x.id/files/app.apk"}));

    // An edit that clears the Windows link stores null and keeps the times.
    const QString released = sql("SELECT released_at::text FROM app_versions WHERE version_name = '24.08.03'");
    ASSERT_TRUE(ts::waitUntil([&] { return cardOf(QStringLiteral("24.08.03")) != nullptr; }, 8000));
    click(cardOf(QStringLiteral("24.08.03"))->findChild<QWidget*>(QStringLiteral("editVersionButton")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    EXPECT_EQ(field("codeField")->text(), "12");
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("exeField"), QString()));
    // Refused by the database, the form stays open over the edit; allowed again, it is stored.
    sql("REVOKE UPDATE ON public.app_versions FROM authenticated");
    save();
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal: ")); }, 8000))
        << notice().toStdString();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(field("exeField")->text(), "");
    EXPECT_EQ(field("codeField")->text(), "12");
    EXPECT_EQ(sql("SELECT exe_url FROM app_versions WHERE version_name = '24.08.03'"), "https://x.id/files/app.exe");
    sql("GRANT UPDATE ON public.app_versions TO authenticated");
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("Versi diperbarui")));
    EXPECT_TRUE(ts::waitForNoDialog(screenWindow()));
    EXPECT_EQ(sql("SELECT coalesce(exe_url, 'null') || '|' || released_at::text FROM app_versions "
                  "WHERE version_name = '24.08.03'"),
              "null|" + released);
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            QWidget* card = cardOf(QStringLiteral("24.08.03"));
            return card && !card->findChild<QWidget*>(QStringLiteral("exeState"))->property("present").toBool();
        },
        8000));

    // Deleted after its question.
    click(cardOf(QStringLiteral("24.08.03"))->findChild<QWidget*>(QStringLiteral("deleteVersionButton")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(), "Hapus versi 24.08.03?");
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Versi 24.08.03 dihapus")));
    EXPECT_EQ(sql("SELECT count(*) FROM app_versions"), "2");

    // A refused load is told, not shown as no versions.
    sql("REVOKE SELECT ON public.app_versions FROM authenticated");
    click(screen()->refreshAction());
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }, 8000))
        << notice().toStdString();
    sql("GRANT SELECT ON public.app_versions TO authenticated");
}

} // namespace
