#pragma once
// The add and edit dialogs of the administrator's list screens: a title, the fields one below the
// other, and "Batal" and the confirming button at the end. The confirming button accepts the
// dialog, so the write starts after it has closed.
#include <QDialog>
#include <QString>

class QVBoxLayout;

class AdminFormDialog : public QDialog {
    Q_OBJECT
public:
    AdminFormDialog(const QString& title, const QString& confirmText, const QString& objectName,
                    QWidget* parent = nullptr);

    // Adds `field` under the ones before it, named `name` for tests and accessibility.
    template <typename Field> Field* addField(Field* field, const QString& name)
    {
        addFieldWidget(field, name);
        return field;
    }

private:
    void addFieldWidget(QWidget* field, const QString& name);

    QVBoxLayout* m_fields;
};
