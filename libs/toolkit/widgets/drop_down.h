#pragma once
// A choice among items, drawn as an outlined (unfilled) field with a floating label and a
// drop-down arrow; its menu is a white card with rounded corners.
#include "toolkit/widgets/input_decorator.h"

#include <QVariant>

class QComboBox;

namespace toolkit {

class DropDown : public InputDecorator {
    Q_OBJECT
    Q_PROPERTY(int menuRadius MEMBER m_menuRadius)
    Q_PROPERTY(QColor menuColor MEMBER m_menuColor)
public:
    explicit DropDown(const QString& label = {}, QWidget* parent = nullptr);

    QComboBox* comboBox() const { return m_box; }
    void addItem(const QString& text, const QVariant& data = {});
    void addItems(const QStringList& texts);
    void clear();
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QString currentText() const;
    QVariant currentData() const;
    int findData(const QVariant& data) const;
    void showPopup();

    // With the box set to adjust to its contents (QComboBox::AdjustToContents), the field is as
    // wide as its longest entry; otherwise as wide as any field.
    QSize sizeHint() const override;

signals:
    void currentIndexChanged(int index);
    // The user chose an item (also when it was already the current one).
    void activated(int index);

protected:
    bool isEmpty() const override;
    void activate() override;

private:
    QComboBox* m_box;
    int m_menuRadius = 14;
    QColor m_menuColor = Qt::white;
};

} // namespace toolkit
