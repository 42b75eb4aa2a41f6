#pragma once
// The plain views the decree archive screen is drawn from: one member row of the decree form and
// the form's date field. Each holds only what it shows and reports through signals; the screen
// keeps the rows' order and the dates.
//
// They go without the leading underscore of private parts: C++ reserves names that begin with an
// underscore and a capital letter.
#include "models/sk_tpm_model.h"

#include <QDate>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace toolkit {
class TextField;
}

// One member of the team as the form edits it: a card with the position number in a round badge,
// "Anggota", the drag handle, a red delete icon and the fields "Jabatan di TPM", "Nama / NIP" and
// "Jabatan di Sekolah", with the small "Tambah di bawah" under the card. The row is its own
// identity: it keeps its fields while the rows move.
class MemberForm : public QWidget {
    Q_OBJECT
public:
    explicit MemberForm(const SkTpmMember& member = {}, QWidget* parent = nullptr);

    // The three texts, each trimmed.
    SkTpmMember toMember() const;
    // The position shown in the badge, from 1.
    void setNumber(int number);
    // What the list drags the row by.
    QWidget* handle() const { return m_handle; }

signals:
    void removeRequested();
    void insertBelowRequested();

private:
    QLabel* m_number;
    QWidget* m_handle;
    toolkit::TextField* m_jabatan;
    toolkit::TextField* m_namaNip;
    toolkit::TextField* m_jabatanSekolah;
};

// A labelled field that shows a date as `dateText` writes it ("Pilih tanggal", dimmed, while
// empty) and asks for a date on a tap.
class DecreeDateField : public QWidget {
    Q_OBJECT
public:
    DecreeDateField(const QString& label, const QString& objectName, QWidget* parent = nullptr);

    std::optional<QDate> date() const { return m_date; }
    void setDate(std::optional<QDate> date);
    // "Pilih tanggal", or the day without a leading zero, the Indonesian month and the year.
    static QString dateText(const std::optional<QDate>& date);

signals:
    void tapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    toolkit::TextField* m_field;
    std::optional<QDate> m_date;
};
