#pragma once
// The editor of one link of the directory: title, URL and who may open it (everyone, the
// holders of chosen roles, or the homeroom teachers of chosen classes). It only gathers the
// values; the links screen writes them.
#include "models/class_model.h"
#include "models/link_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The seven roles a link may be limited to, in the editor's order, with their labels.
struct LinkRoleOption {
    QString key;
    QString label;
};
const QList<LinkRoleOption>& linkRoleOptions();

// The list's badge text of a link's access: "Semua", "Role: …" (an unknown key as itself) or
// "Wali Kelas: …" ("kelas tertentu" when no class name is known); any other type reads "Semua".
QString linkAccessLabel(const LinkModel& link);

struct LinkDialogResult {
    QString title;
    QString url;
    QString accessType;
    // Each in the order chosen; both kept whatever the type, the caller stores the type's own.
    QStringList accessRoles;
    QStringList accessClassIds;
};

class LinkDialog {
public:
    // Opens the editor over `context` ("Tambah Link", or "Edit Link" filled from `link`). "Simpan"
    // runs `write` with the values while the editor stays open: a refusal is the error notice
    // `failurePrefix` and its text over `context`, the editor still open over what was chosen.
    // True once written; false on "Batal".
    static QCoro::Task<bool> show(QWidget* context, QList<ClassModel> classes, std::optional<LinkModel> link,
                                  std::function<QCoro::Task<>(LinkDialogResult)> write, QString failurePrefix);
};
