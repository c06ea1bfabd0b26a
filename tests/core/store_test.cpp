// The passage store on both engines, SQLite in a file and PostgreSQL on a
// server of its own: the schema, pulls that keep every record once also when
// cut short at any step, the queries, and the two imports.

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <QSysInfo>

#include "accesscsv.h"
#include "linelock.h"
#include "readers.h"
#include "recordquery.h"
#include "sitefile.h"
#include "support/fakes.h"
#include "support/pgserver.h"

namespace tessaro {
namespace {

using test::FakeEnv;

QByteArray Frame(const char* card, const char* stamp) { return QByteArray("$DD001") + card + stamp + "**\r"; }
const QByteArray kThree = Frame("000000011", "010126080000") + Frame("000000022", "010126080001") +
                          Frame("000000011", "310226250000");  // the last one's stamp is no date
const QByteArray kThreeLines =
    "001,0000000011,1,2026/01/01,08:00:00\r\n001,0000000022,1,2026/01/01,08:00:01\r\n"
    "001,0000000011,1,2026/02/31,25:00:00\r\n";

using test::ReadFile;
using test::WriteFile;

struct Killed {};

class Store : public ::testing::TestWithParam<StoreEngine> {
 protected:
  void SetUp() override {
    if (GetParam() == StoreEngine::Postgres) {
      test::PgServer& pg = test::PgServer::instance();
      ASSERT_TRUE(pg.running()) << pg.why().toStdString();
      text = pg.newDatabase();
      ASSERT_FALSE(text.isEmpty()) << pg.why().toStdString();
    } else {
      text = dir.filePath("records.sqlite");
    }
    address = ParseStoreAddress(text).value();
  }
  std::unique_ptr<RecordStore> open(int version = kStoreSchemaVersion) {
    StoreOpen o = RecordStore::open(address, version);
    EXPECT_EQ(o.error, StoreError::None) << o.detail.toStdString();
    return std::move(o.store);
  }
  // One pull of the reader at address 1 that holds `stream`: how it ended, the lines it wrote and the
  // requests the reader got (R counter, D download, E erase).
  QString pull(RecordStore& store, const QString& log, const QByteArray& stream, bool erase,
               std::optional<PullStage> killAt = {}, const QString& line = "L") {
    FakeEnv f(LinkKind::Tcp);
    QString asked;
    f.link.onWrite = [&](const QByteArray& request) {
      asked += QChar::fromLatin1(request[1]);
      f.link.deliverAfter(5, request.startsWith("%RC") ? "$RC0010004**\r" : request.startsWith("%DD") ? stream + "$FD001**\r" : "$EM001**\r");
    };
    AccessLog accessLog(log);
    const StoreTarget target{&store, line, "pc1"};
    const auto stage = [&](PullStage s) {
      if (s == killAt) throw Killed{};
    };
    try {
      const Pull p = PullRecords(f.env, 1, 1, accessLog, erase, {.stage = stage}, &target);
      static const char* const ends[] = {"none", "no-download", "log-failed", "store-failed", "incomplete",
                                         "erase-failed", "stopped", "erased", "kept"};
      return QStringLiteral("%1 %2 %3").arg(ends[static_cast<int>(p.end)]).arg(p.records).arg(asked);
    } catch (Killed) {
      return QStringLiteral("killed ") + asked;
    }
  }
  QTemporaryDir dir;
  QString text;
  StoreAddress address;
};

INSTANTIATE_TEST_SUITE_P(Engines, Store, ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres),
                         [](const auto& info) { return info.param == StoreEngine::Sqlite ? "Sqlite" : "Postgres"; });

TEST(StoreAddress, SqliteFileOrPostgresUrl) {
  const struct { const char* text; AddressFault fault; const char* shown; const char* password; } rows[] = {
      {"postgresql://ana:gizli@db.example:6543/tessaro", AddressFault::None, "postgresql://ana@db.example:6543/tessaro", "gizli"},
      {"postgres://ana@10.0.0.5:65535/kayit", AddressFault::None, "postgresql://ana@10.0.0.5:65535/kayit", ""},
      {"postgresql://ana@%2Fvar%2Frun%2Fpostgresql/kayit", AddressFault::None, "postgresql://ana@/kayit?host=/var/run/postgresql", ""},
      {"postgresql://ana@/kayit?host=/tmp/pg", AddressFault::None, "postgresql://ana@/kayit?host=/tmp/pg", ""},
      {"mysql://ana@db/kayit", AddressFault::Scheme, "", ""}, {"postgresql:/ana@db/kayit", AddressFault::Scheme, "", ""},
      {"Postgres:ana@db/kayit", AddressFault::Scheme, "", ""}, {"/var/lib/a:b.sqlite", AddressFault::None, "/var/lib/a:b.sqlite", ""},
      {"postgresql://ana@db:65536/kayit", AddressFault::Port, "", ""},
      {"postgresql://ana@db:0/kayit", AddressFault::Port, "", ""},
      {"postgresql://ana@db:6x/kayit", AddressFault::Port, "", ""},
      {"postgresql:///kayit", AddressFault::Host, "", ""},
      {"postgresql://ana@db/", AddressFault::Database, "", ""},
      {"postgresql://ana@db/a/b", AddressFault::Database, "", ""},
      {" ", AddressFault::Database, "", ""},
      {"/var/lib/tessaro/kayit.sqlite", AddressFault::None, "/var/lib/tessaro/kayit.sqlite", ""}};
  for (const auto& r : rows) {
    AddressFault fault = AddressFault::Scheme;
    const std::optional<StoreAddress> a = ParseStoreAddress(QString::fromUtf8(r.text), &fault);
    EXPECT_EQ(fault, r.fault) << r.text;
    EXPECT_EQ(a.has_value(), r.fault == AddressFault::None) << r.text;
    if (a) {
      EXPECT_EQ(a->shown(), QLatin1String(r.shown));
      EXPECT_EQ(a->password, QLatin1String(r.password));
    }
  }
}

TEST_P(Store, MigratesFromTheFirstVersionAndLeavesANewerOne) {
  EXPECT_TRUE(RecordStore::open(address, 2, StoreMaking::ExistingOnly).error == StoreError::Missing && !QFile::exists(text));
  std::unique_ptr<RecordStore> store = open(1);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->schemaVersion(), 1);
  WriteFile(dir.filePath("h.csv"), "5,Ayşe\n");
  EXPECT_FALSE(ImportHolders(*store, dir.filePath("h.csv")).stored);
  const QString connection = store->db().connectionName();
  store.reset();
  EXPECT_FALSE(QSqlDatabase::contains(connection));  // a closed store leaves no connection behind
  // The names of version 2, one card a row, become holders with every card.
  store = open(2);
  ASSERT_TRUE(QSqlQuery(store->db()).exec("INSERT INTO holders (card, name) VALUES (6, 'Ayşe'), (4294967295, 'Veli'), (5, 'Ayşe')"));
  ASSERT_EQ(ImportAccessLog(*store, WriteFile(dir.filePath("a.txt"), "001,4294967295,1,2026/01/01,08:00:00\r\n"), "L", "pc").imported, 1);
  store.reset();
  store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->schemaVersion(), kStoreSchemaVersion);
  const std::optional<AccessData> data = LoadAccess(*store);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->holders.size(), 2u);
  EXPECT_EQ(data->holder("Ayşe")->cards, std::vector<quint32>({5, 6}));
  EXPECT_EQ(PassagePage(*store, {}, nullptr, 1).value().at(0).holder, "Veli");
  ASSERT_TRUE(QSqlQuery(store->db()).exec(QStringLiteral("UPDATE store_meta SET value = '%1' WHERE name = 'schema'").arg(kStoreSchemaVersion + 1)));
  store.reset();
  const StoreOpen newer = RecordStore::open(address);
  EXPECT_EQ(std::make_pair(newer.error, newer.foundVersion), std::make_pair(StoreError::NewerSchema, kStoreSchemaVersion + 1));
  // Nothing answers: a missing server, or a folder that cannot be made.
  const QString dead = GetParam() == StoreEngine::Postgres ? test::PgServer::instance().deadAddress()
                                                          : dir.filePath("h.csv/records.sqlite");
  EXPECT_EQ(RecordStore::open(ParseStoreAddress(dead).value()).error, StoreError::Unreachable);
  EXPECT_TRUE(GetParam() != StoreEngine::Sqlite ||
              RecordStore::open(ParseStoreAddress(dir.filePath("h.csv")).value()).error == StoreError::Failed);
}

// A record pulled again is neither stored nor logged again, also when it came from an imported log first.
TEST_P(Store, EachRecordOnceInStoreAndLog) {
  std::unique_ptr<RecordStore> store = open();
  ASSERT_TRUE(store);
  const QString log = dir.filePath("AccessFile.txt");
  EXPECT_EQ(pull(*store, log, kThree.left(60), false), "kept 2 RD");
  EXPECT_EQ(pull(*store, log, kThree, true), "erased 1 RDE");
  EXPECT_EQ(ReadFile(log), kThreeLines);
  EXPECT_EQ(CountPassages(*store, {}), 3);
  const Passage first = PassagePage(*store, {}, nullptr, 1).value().at(0);
  EXPECT_EQ(QStringList({first.line, first.host, first.stamp, QString::number(first.card)}).join('|'),
            "L|pc1|2026-01-01 08:00:00|11");
  // The same records imported under another line name are other passages; pulled after, they are old.
  WriteFile(dir.filePath("old.txt"), kThreeLines);
  EXPECT_EQ(ImportAccessLog(*store, dir.filePath("old.txt"), "M", "pc1").imported, 3);
  EXPECT_EQ(pull(*store, dir.filePath("other.txt"), kThree, true, {}, "M"), "erased 0 RDE");
  EXPECT_FALSE(QFile::exists(dir.filePath("other.txt")));
}

// Killed at each step and run again: every record once in the store and once in the log, then erased.
TEST_P(Store, KilledAtAnyStepAndRunAgain) {
  const QByteArray earlier = "009,0000000099,2,2025/12/31,23:59:59\r\n";
  const struct { PullStage at; int cut; const char* requests; } rows[] = {
      {PullStage::Downloading, 0, "killed R"}, {PullStage::Storing, 0, "killed RD"}, {PullStage::Logging, 0, "killed RD"},
      {PullStage::Confirming, 0, "killed RD"}, {PullStage::Confirming, 50, "killed RD"},
      {PullStage::Confirming, 111, "killed RD"}, {PullStage::Erasing, 0, "killed RD"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.at) * 1000 + r.cut);
    const QString log = dir.filePath(QStringLiteral("log%1-%2.txt").arg(static_cast<int>(r.at)).arg(r.cut));
    WriteFile(log, earlier);
    const QString line = QFileInfo(log).fileName();
    std::unique_ptr<RecordStore> store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(pull(*store, log, kThree, true, r.at, line), r.requests);
    store.reset();
    // A kill within the append leaves part of the lines.
    QFile(log).resize(QFile(log).size() - r.cut);
    store = open();
    EXPECT_EQ(pull(*store, log, kThree, true, {}, line), r.at < PullStage::Logging ? "erased 3 RDE" : "erased 0 RDE");
    EXPECT_EQ(ReadFile(log), earlier + kThreeLines);
    EXPECT_EQ(CountPassages(*store, {}), 3 * (&r - rows + 1));
  }
}

TEST_P(Store, RefusedOrUnwritableNothingErased) {
  std::unique_ptr<RecordStore> store = open();
  ASSERT_TRUE(store);
  // A database that takes no writes.
  ASSERT_TRUE(QSqlQuery(store->db()).exec(GetParam() == StoreEngine::Sqlite ? "PRAGMA query_only = 1"
                                                                             : "SET default_transaction_read_only = on"));
  const QString log = dir.filePath("AccessFile.txt");
  EXPECT_EQ(pull(*store, log, kThree, true), "store-failed 0 RD");
  EXPECT_FALSE(LoadSite(*store, SiteFile{{{"A", "tcp h"}}, {}, {}}, {"u", "pc"}).stored);
  EXPECT_FALSE(store->lastError().isEmpty() || QFile::exists(log));
  store.reset();
  store = open();
  // A log that cannot be written keeps the records in the reader; its lines wait in the store,
  // and no reader is asked until they can be written.
  const QString missing = dir.filePath("later/AccessFile.txt");
  EXPECT_EQ(pull(*store, missing, kThree, true), "log-failed 0 RD");
  EXPECT_EQ(pull(*store, missing, kThree, true), "log-failed 0 ");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("later")));
  EXPECT_EQ(pull(*store, missing, kThree, true), "erased 0 RDE");
  EXPECT_EQ(ReadFile(missing), kThreeLines);
}

TEST_P(Store, QueriesByTimeReaderAndCardWithHolders) {
  std::unique_ptr<RecordStore> store = open();
  ASSERT_TRUE(store);
  WriteFile(dir.filePath("a.txt"),
                        "001,0000000011,1,2026/03/01,00:00:00\r\n002,0000000022,2,2026/03/01,23:59:59\r\n"
                        "003,0000000011,1,2026/03/02,00:00:00\r\n001,0000000033,1,2026/02/28,23:59:59\r\n"
                        "002,0000000011,0,20?6/03/01,10:00:00\r\n");
  ASSERT_EQ(ImportAccessLog(*store, dir.filePath("a.txt"), "L", "pc").imported, 5);
  WriteFile(dir.filePath("h.csv"), "11;Şükrü Öztürk\n");
  ASSERT_TRUE(ImportHolders(*store, dir.filePath("h.csv")).stored);
  const QDateTime day(QDate(2026, 3, 1), QTime(0, 0)), end(QDate(2026, 3, 1), QTime(23, 59, 59));
  const struct { PassageFilter filter; const char* shown; } rows[] = {
      {{}, "1/33/1 1/11/1 2/22/2 3/11/1 2/11/0"},
      {{.from = day, .to = end}, "1/11/1 2/22/2"},
      {{.from = day}, "1/11/1 2/22/2 3/11/1"},
      {{.to = end}, "1/33/1 1/11/1 2/22/2"},
      {{.addresses = {1, 3}}, "1/33/1 1/11/1 3/11/1"},
      {{.card = 11, .newestFirst = true}, "2/11/0 3/11/1 1/11/1"}};
  for (const auto& r : rows) {
    QStringList shown;
    ASSERT_TRUE(ForEachPassage(*store, r.filter, [&](const Passage& p) {
      shown << QStringLiteral("%1/%2/%3").arg(p.address).arg(p.card).arg(p.type);
      EXPECT_EQ(p.holder, p.card == 11 ? "Şükrü Öztürk" : "");
    }));
    EXPECT_EQ(shown.join(' '), QLatin1String(r.shown));
    EXPECT_EQ(CountPassages(*store, r.filter), shown.size());
  }
  // Pages of two, newest first, follow each other without a gap or a repeat.
  QStringList paged;
  PassageFilter newest{.newestFirst = true};
  std::optional<Passage> last;
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::vector<Passage>> got = PassagePage(*store, newest, last ? &*last : nullptr, 2);
    ASSERT_TRUE(got) << store->lastError().toStdString();
    for (const Passage& p : *got) paged << p.stamp;
    if (!got->empty()) last = got->back();
  }
  EXPECT_EQ(paged.join('|'), "?20?6/03/01 10:00:00|2026-03-02 00:00:00|2026-03-01 23:59:59|2026-03-01 00:00:00|"
                             "2026-02-28 23:59:59");
}

TEST_P(Store, ImportsALogSkippingBadLinesAndDuplicates) {
  std::unique_ptr<RecordStore> store = open();
  ASSERT_TRUE(store);
  WriteFile(dir.filePath("a.txt"), kThreeLines.left(38) + "001,00000011,1,2026/01/01,08:00:00\n" +
                                                   kThreeLines + "\r\n001,0000000011,1,2026/0a/01,08:00:00\r\n");
  const LogImport first = ImportAccessLog(*store, dir.filePath("a.txt"), "L", "pc");
  EXPECT_TRUE(first.opened && first.stored);
  EXPECT_EQ(QStringList({QString::number(first.lines), QString::number(first.imported), QString::number(first.duplicates)}).join(' '), "7 3 1");
  ASSERT_EQ(first.badLines.size(), 3u);
  EXPECT_EQ(first.badLines[0], std::make_pair(qint64(2), QByteArray("001,00000011,1,2026/01/01,08:00:00")));
  EXPECT_EQ(first.badLines[1].first, 6);
  EXPECT_EQ(first.badLines[2].first, 7);
  const LogImport again = ImportAccessLog(*store, dir.filePath("a.txt"), "L", "pc");
  EXPECT_EQ(again.imported, 0);
  EXPECT_EQ(again.duplicates, 4);
  EXPECT_FALSE(ImportAccessLog(*store, dir.filePath("none.txt"), "L", "pc").opened);
  QByteArray many;  // more values than one SQLite statement takes (250000)
  for (int i = 0; i < 62600; ++i) many += QStringLiteral("007,%1,1,2026/01/01,08:00:00\r\n").arg(i, 10, 10, QChar(u'0')).toLatin1();
  EXPECT_EQ(ImportAccessLog(*store, WriteFile(dir.filePath("many.txt"), many), "L", "pc").imported, 62600);
}

TEST_P(Store, HoldersFromAUtf8List) {
  std::unique_ptr<RecordStore> store = open();
  ASSERT_TRUE(store);
  const QString csv = dir.filePath("h.csv");
  WriteFile(csv, "\xEF\xBB\xBFKart;Ad\r\n11;Şükrü Öztürk\r\n\r\n\"22\";\"Çağla, \"\"İnce\"\"\"\r\n4294967295;Ğ\n");
  EXPECT_EQ(ImportHolders(*store, csv).holders, 3);
  const struct { QByteArray bytes; HolderProblem::What what; qint64 line; } bad[] = {
      {"11;Ali\n;Veli\n", HolderProblem::NoCard, 2}, {"11;\n", HolderProblem::NoName, 1},
      {"11;Ali\n12;\xC3\x28\n", HolderProblem::NotUtf8, 2}, {"kart;ad\n1x;Veli\n", HolderProblem::NoCard, 2},
      {"4294967296;Ali\n", HolderProblem::NoCard, 1}, {"22;Can\nabc;Ali\n", HolderProblem::NoCard, 2}};
  for (const auto& r : bad) {
    WriteFile(csv, r.bytes);
    const HolderImport h = ImportHolders(*store, csv);
    EXPECT_EQ(h.problem.what, r.what) << r.bytes.constData();
    EXPECT_EQ(h.problem.line, r.line) << r.bytes.constData();
  }
  // Nothing of a list with a bad line was written.
  WriteFile(dir.filePath("a.txt"), "001,0000000022,1,2026/01/01,08:00:00\r\n001,4294967295,1,2026/01/01,08:00:00\r\n");
  ImportAccessLog(*store, dir.filePath("a.txt"), "L", "pc");
  QStringList names;
  ForEachPassage(*store, {}, [&](const Passage& p) { names << p.holder; });
  EXPECT_EQ(names, QStringList({"Çağla, \"İnce\"", "Ğ"}));
}

// A site, then holders from a spreadsheet's file: refused whole for any bad line; every change an audit row.
TEST_P(Store, AccessImportedWholeOrNotAtAll) {
  std::unique_ptr<RecordStore> store = open();
  ASSERT_TRUE(store);
  const Actor pc{"ayse", "pc1"};
  const auto site = [](const char* doors) {
    return std::get<SiteFile>(ParseSiteFile(QByteArray(R"({"format": 1, "lines": [{"name": "A", "link": "tcp 10.0.0.20"}], )") + doors + "}"));
  };
  EXPECT_EQ(LoadSite(*store, site(R"("doors": [{"line": "A", "address": 1, "name": "Ana", "model": "TS-40"},
      {"line": "A", "address": 2, "name": "Arka", "model": "TS-40"}], "groups": [{"name": "Personel", "doors": ["Ana"]}])"), pc).changed, 4);
  EXPECT_EQ(LoadSite(*store, site(R"("doors": [{"line": "A", "address": 3, "name": "Ana", "model": "TS-40"}])"), pc).problem->kind,
            SiteProblem::NameTaken);
  const QString csv = WriteFile(dir.filePath("h.csv"), "\xEF\xBB\xBFName;Cards;Groups;Doors;Valid_until\r\nAyşe;11 12;Personel;;\r\n"
                                                       "\"Kaya, Ali\";13;;A:2;31.12.2026\r\n");
  EXPECT_EQ(ImportAccess(*store, csv, pc).added, 2);
  EXPECT_EQ(ImportAccess(*store, csv, pc).unchanged, 2);
  const auto audits = [&] {
    QSqlQuery q(store->db());
    return q.exec("SELECT COUNT(*) FROM audit") && q.next() ? q.value(0).toInt() : -1;
  };
  const int written = audits();
  using W = AccessCsvProblem;
  const struct { QByteArray bytes; W::What what; qint64 line; const char* value; } bad[] = {
      {"name;card\n", W::UnknownColumn, 1, "card"}, {"cards\n1\n", W::NoHeading, 1, ""},
      {"name;cards\nVeli;12\n\nCan;77 12\n", W::CardTwice, 4, "12"}, {"name;cards\nVeli;11\n", W::CardHeld, 2, "11"},
      {"name;cards\nVeli;4294967296\n", W::BadCard, 2, "4294967296"}, {"name;groups\nVeli;Personel,Yok\n", W::UnknownGroup, 2, "Yok"},
      {"name;doors\nVeli;A:3\n", W::UnknownDoor, 2, "A:3"}, {"name;valid_until\nVeli;2026-02-30\n", W::BadDate, 2, "2026-02-30"},
      {"name;valid_from;valid_until\nVeli;2026-02-02;01/02/2026\n", W::DatesReversed, 2, ""},
      {"name;enabled\nVeli;belki\n", W::BadEnabled, 2, "belki"}, {"name\nVeli\n\"Veli\"\n", W::NameTwice, 3, "Veli"},
      {"name;cards\n;5\n", W::BadName, 2, ""}};
  for (const auto& r : bad) {
    const AccessImport refused = ImportAccess(*store, WriteFile(csv, r.bytes), pc);
    EXPECT_EQ(std::make_tuple(refused.problem.what, refused.problem.line, refused.problem.value),
              std::make_tuple(r.what, r.line, QString::fromUtf8(r.value))) << r.bytes.constData();
  }
  EXPECT_EQ(audits(), written);
  // Cards move between holders of the file; a column left out leaves that part as it was.
  EXPECT_EQ(ImportAccess(*store, WriteFile(csv, "name,cards,enabled\nAyşe,12,hayır\n\"Kaya, Ali\",\"11 13\",\n"), pc).changed, 2);
  EXPECT_EQ(AccessCsv(LoadAccess(*store).value()),
            "\xEF\xBB\xBFname;cards;groups;doors;valid_from;valid_until;enabled;note\r\nAyşe;12;Personel;;;;no;\r\n"
            "Kaya, Ali;11 13;;Arka;;2026-12-31;yes;\r\n");
  QSqlQuery q(store->db());
  ASSERT_TRUE(q.exec("SELECT os_user, host, what, subject, before_value, after_value FROM audit ORDER BY id DESC") && q.next());
  EXPECT_EQ(QStringList({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}).join('|'),
            "ayse|pc1|holder|Kaya, Ali");
  EXPECT_TRUE(q.value(4).toString().contains("\"cards\":[13]") && q.value(5).toString().contains("\"cards\":[11,13]"));
}

// One program at a time on a line, until it lets go, dies, or stops keeping its lock fresh.
TEST_P(Store, OneProgramAtATimeOnALine) {
  std::unique_ptr<RecordStore> one = open(), two = open();
  ASSERT_TRUE(one && two);
  LineLock a(*one, "A"), b(*two, "A"), other(*two, "B");
  LockHolder h;
  EXPECT_EQ(a.tryTake(&h), LineLock::Try::Taken);
  EXPECT_EQ(b.tryTake(&h), LineLock::Try::Held);
  EXPECT_EQ(std::make_pair(h.host, h.pid), std::make_pair(QSysInfo::machineHostName(), qint64(getpid())));
  EXPECT_EQ(other.tryTake(&h), LineLock::Try::Taken);
  a.release();
  EXPECT_EQ(b.tryTake(&h), LineLock::Try::Taken);
  EXPECT_FALSE(a.refresh());
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const auto set = [&](const QString& what) { ASSERT_TRUE(QSqlQuery(one->db()).exec("UPDATE line_locks SET " + what + " WHERE line = 'A'")); };
  set(QStringLiteral("pid = %1").arg(gone));
  EXPECT_EQ(a.tryTake(&h), LineLock::Try::Taken);
  EXPECT_FALSE(b.refresh());
  EXPECT_TRUE(a.refresh());
  set(QStringLiteral("host = 'elsewhere', beat = beat - %1").arg(kLockLeaseS - 5));
  EXPECT_EQ(b.tryTake(&h), LineLock::Try::Held);
  set(QStringLiteral("beat = beat - 10"));
  EXPECT_EQ(b.tryTake(&h), LineLock::Try::Taken);
}

TEST(StoreAddressList, ReadersOfAList) {
  EXPECT_EQ(ParseAddressList("255"), std::vector<int>({255}));
  EXPECT_EQ(ParseAddressList(" 1, 3,7-9"), std::vector<int>({1, 3, 7, 8, 9}));
  for (const char* bad : {"0", "256", "1,", "3-2", "1-2-3", "a", "1.5", "-4"}) EXPECT_FALSE(ParseAddressList(bad)) << bad;
}

}  // namespace
}  // namespace tessaro
