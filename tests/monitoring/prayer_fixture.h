#pragma once
// Prayer marks of three days in 2024 on rooms made here, beside the demo school's: room A with the
// demo supervisor (Budi and adi), a room without a name or supervisor (Citra), room B with the
// second supervisor (Eko), and Dewi without a room.
//   5 March: Budi Subuh hadir, Isya skor, Tahajud mm; adi Subuh sakit, Tahajud izin; Citra Subuh
//            absen; Dewi Subuh hadir.
//   6 March: Eko Subuh hadir; Citra Maghrib izin.
//   7 March: Dewi Isya hadir.
#include <QDate>
#include <QString>

namespace prayer_fixture {

inline const QDate kFirstDay(2024, 3, 5);
inline const QString kRoomA = QStringLiteral("00000000-0000-4000-8000-00000000a001");
inline const QString kNamelessRoom = QStringLiteral("00000000-0000-4000-8000-00000000a002");
inline const QString kRoomB = QStringLiteral("00000000-0000-4000-8000-00000000a003");

inline QString sql()
{
    return QStringLiteral(
               "INSERT INTO rooms (id, name) VALUES ('%1', 'Kamar Uji A'), ('%2', ''), ('%3', 'Kamar Uji B');"
               "INSERT INTO musrif_room_assignments (user_id, room_id)"
               " SELECT id, '%1'::uuid FROM users WHERE email = 'musrif@demo.wiramani.id'"
               " UNION ALL SELECT id, '%3'::uuid FROM users WHERE email = 'musrifah@demo.wiramani.id';"
               "INSERT INTO students (id, full_name, nis, gender, class_id)"
               " SELECT v.id::uuid, v.name, v.nis, v.gender, (SELECT id FROM classes ORDER BY name LIMIT 1)"
               " FROM (VALUES ('00000000-0000-4000-8000-0000000000b1', 'Budi Uji', '990001', 'L'),"
               "              ('00000000-0000-4000-8000-0000000000b2', 'adi uji', '990002', 'L'),"
               "              ('00000000-0000-4000-8000-0000000000b3', 'Citra Uji', '990003', 'P'),"
               "              ('00000000-0000-4000-8000-0000000000b4', 'Dewi Uji', '990004', 'P'),"
               "              ('00000000-0000-4000-8000-0000000000b5', 'Eko Uji', '990005', 'L')) v(id, name, nis, gender);"
               "INSERT INTO student_rooms (student_id, room_id) VALUES"
               " ('00000000-0000-4000-8000-0000000000b1', '%1'), ('00000000-0000-4000-8000-0000000000b2', '%1'),"
               " ('00000000-0000-4000-8000-0000000000b3', '%2'), ('00000000-0000-4000-8000-0000000000b5', '%3');"
               "INSERT INTO prayer_attendance (student_id, prayer_type, date, status)"
               " SELECT ('00000000-0000-4000-8000-0000000000b' || v.k)::uuid, v.prayer, v.day::date, v.status"
               " FROM (VALUES (1, 'Subuh', '2024-03-05', 'hadir'), (1, 'Isya', '2024-03-05', 'skor'),"
               "              (1, 'Tahajud', '2024-03-05', 'mm'), (2, 'Subuh', '2024-03-05', 'sakit'),"
               "              (2, 'Tahajud', '2024-03-05', 'izin'), (3, 'Subuh', '2024-03-05', 'absen'),"
               "              (4, 'Subuh', '2024-03-05', 'hadir'), (5, 'Subuh', '2024-03-06', 'hadir'),"
               "              (3, 'Maghrib', '2024-03-06', 'izin'), (4, 'Isya', '2024-03-07', 'hadir'))"
               "      v(k, prayer, day, status);")
        .arg(kRoomA, kNamelessRoom, kRoomB);
}

} // namespace prayer_fixture
