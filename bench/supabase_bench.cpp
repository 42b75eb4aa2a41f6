// Cost of turning a 1000-row REST reply (students with their embedded class, as the student
// screens read them) into records: the JSON decode alone, and the decode plus one record per row.
#include "supabase/json_decoder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <vector>

namespace {

QByteArray studentsReply(int rows)
{
    QJsonArray array;
    for (int i = 0; i < rows; ++i) {
        array.append(QJsonObject{
            {"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"nis", QString::number(20240000 + i)},
            {"nisn", QString::number(1000000000LL + i)},
            {"full_name", QStringLiteral("Siswa Nomor %1 Bin Fulan").arg(i)},
            {"gender", i % 2 ? "L" : "P"},
            {"birth_place", "Banjarmasin"},
            {"birth_date", "2011-03-14"},
            {"class_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"parent_phone", "081234567890"},
            {"address", "Jl. Pramuka No. 12, RT 04 RW 02, Kelurahan Pemurus Luar"},
            {"economic_status", i % 5 ? "mampu" : "kurang_mampu"},
            {"economic_note", QJsonValue::Null},
            {"quran_level", "juz_30"},
            {"created_at", "2024-07-15T08:30:00.123456+07:00"},
            {"classes", QJsonObject{{"name", "7A"}, {"code", "7-A"}, {"grade", 7}, {"spp_amount", 150000}}},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// A record as the application's models read it: required keys throw when missing or mistyped.
struct StudentRecord {
    QString id, nis, nisn, fullName, gender, birthPlace, birthDate, classId, parentPhone, address;
    QString economicStatus, economicNote, quranLevel, createdAt, className, classCode;
    int grade = 0;
    qint64 sppAmount = 0;

    static QString required(const QJsonObject& map, QLatin1StringView key)
    {
        const QJsonValue value = map.value(key);
        if (!value.isString())
            throw std::invalid_argument("missing or mistyped key");
        return value.toString();
    }
    static StudentRecord fromMap(const QJsonObject& map)
    {
        StudentRecord r;
        r.id = required(map, QLatin1StringView("id"));
        r.nis = map.value(QLatin1StringView("nis")).toString();
        r.nisn = map.value(QLatin1StringView("nisn")).toString();
        r.fullName = required(map, QLatin1StringView("full_name"));
        r.gender = map.value(QLatin1StringView("gender")).toString();
        r.birthPlace = map.value(QLatin1StringView("birth_place")).toString();
        r.birthDate = map.value(QLatin1StringView("birth_date")).toString();
        r.classId = map.value(QLatin1StringView("class_id")).toString();
        r.parentPhone = map.value(QLatin1StringView("parent_phone")).toString();
        r.address = map.value(QLatin1StringView("address")).toString();
        r.economicStatus = map.value(QLatin1StringView("economic_status")).toString(QStringLiteral("mampu"));
        r.economicNote = map.value(QLatin1StringView("economic_note")).toString();
        r.quranLevel = map.value(QLatin1StringView("quran_level")).toString();
        r.createdAt = map.value(QLatin1StringView("created_at")).toString();
        const QJsonObject cls = map.value(QLatin1StringView("classes")).toObject();
        r.className = cls.value(QLatin1StringView("name")).toString();
        r.classCode = cls.value(QLatin1StringView("code")).toString();
        r.grade = cls.value(QLatin1StringView("grade")).toInt();
        r.sppAmount = cls.value(QLatin1StringView("spp_amount")).toInteger();
        return r;
    }
};

void BM_DecodeReply(benchmark::State& state)
{
    const QByteArray body = studentsReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QJsonValue value = supabase::JsonDecoder::decode(body);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeReply)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DecodeReplyIntoRecords(benchmark::State& state)
{
    const QByteArray body = studentsReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QJsonArray rows = supabase::JsonDecoder::decode(body).toArray();
        std::vector<StudentRecord> records;
        records.reserve(static_cast<size_t>(rows.size()));
        for (const QJsonValue& row : rows)
            records.push_back(StudentRecord::fromMap(row.toObject()));
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeReplyIntoRecords)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
