#pragma once
// The small school the fee tests run on: three classes (two of grade 7, one with its own fee of
// 90.000), seven students (one low-income, one without a class) and the prices of grades 7 to 9.
#include <QString>

namespace fee_school {

inline const QString kClassA = QStringLiteral("0a000000-0000-4000-8000-00000000000a");
inline const QString kClassB = QStringLiteral("0b000000-0000-4000-8000-00000000000b");
inline const QString kClassC = QStringLiteral("0c000000-0000-4000-8000-00000000000c");

// Three classes (two of grade 7, one with its own fee) and seven students.
inline const QString kFeeSchool = QStringLiteral(R"SQL(
INSERT INTO classes (id, name, code, grade, spp_amount) VALUES
  ('0a000000-0000-4000-8000-00000000000a', '7A', '7A', 7, NULL),
  ('0b000000-0000-4000-8000-00000000000b', '7B', '7B', 7, NULL),
  ('0c000000-0000-4000-8000-00000000000c', '9C', '9C', 9, 90000);
INSERT INTO students (id, nis, full_name, class_id, economic_status) VALUES
  ('5a000000-0000-4000-8000-000000000001', '1001', 'budi santoso', '0a000000-0000-4000-8000-00000000000a', 'mampu'),
  ('5a000000-0000-4000-8000-000000000002', '1002', 'Ani Lestari', '0a000000-0000-4000-8000-00000000000a', 'kurang_mampu'),
  ('5a000000-0000-4000-8000-000000000003', '1003', 'Citra Dewi', '0a000000-0000-4000-8000-00000000000a', 'mampu'),
  ('5b000000-0000-4000-8000-000000000004', '1004', 'Dodi Pratama', '0b000000-0000-4000-8000-00000000000b', 'mampu'),
  ('5b000000-0000-4000-8000-000000000005', '1005', 'Eka Putri', '0b000000-0000-4000-8000-00000000000b', 'mampu'),
  ('5c000000-0000-4000-8000-000000000006', '1006', 'Fajar Nugroho', '0c000000-0000-4000-8000-00000000000c', 'mampu'),
  ('5c000000-0000-4000-8000-000000000007', '1007', 'Gita Ayu', NULL, 'mampu');
INSERT INTO spp_settings (grade, amount) VALUES (7, 150000), (8, 160000), (9, 175000);
)SQL");

inline const QString kStudent1 = QStringLiteral("5a000000-0000-4000-8000-000000000001");
inline const QString kStudent2 = QStringLiteral("5a000000-0000-4000-8000-000000000002");

} // namespace fee_school
