#pragma once
// The passage store: every downloaded record as a row of one table, through
// Qt SQL, in a SQLite file by default or in a PostgreSQL database that many
// collecting PCs share. One code path for both engines; what differs between
// them is in one small dialect inside recordstore.cpp.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tessaro {

enum class StoreEngine { Sqlite, Postgres };

// Where the store is: a SQLite file, or a PostgreSQL database given as
// postgresql://user[:password]@host[:port]/dbname (a host beginning with "/",
// written %2F… or as ?host=/folder, is the folder of the server's socket).
struct StoreAddress {
  StoreEngine engine = StoreEngine::Sqlite;
  QString file;  // SQLite
  QString host, user, password, database;
  int port = 0;  // 0: the server's default
  // The address as the user may see it: the password left out.
  QString shown() const;
};

// What is wrong with an address the user gave.
enum class AddressFault { None, Scheme, Host, Port, Database };
// A text beginning with a URL scheme names a PostgreSQL database (only
// postgresql:// and postgres:// are known); any other text is a SQLite file.
// A scheme followed by a single "/" or none ("postgresql:/db", "postgres:db")
// is a mistyped address, not a file to make.
std::optional<StoreAddress> ParseStoreAddress(const QString& text, AddressFault* fault = nullptr);

// The SQLite file every download of the window goes to unless told otherwise.
QString DefaultStoreFile(const QString& dataFolder);

// Version 1: the passages and the journal of pulls in progress; 2: card holders;
// 3: who may pass (accessstore.h), the audit and the lines' locks; 4: the web
// console's users and the jobs of the lines' workers (jobstore.h).
inline constexpr int kStoreSchemaVersion = 4;

enum class StoreError {
  None,
  NoDriver,     // Qt has no driver for the engine (a package is missing)
  Unreachable,  // the database could not be opened or reached
  NewerSchema,  // written by a newer program: left as it is
  Failed,       // a statement was refused (not a database, disk full, no rights)
  Missing,      // there is no store there, and none was to be made
};

// Whether opening makes the store where there is none.
enum class StoreMaking { Create, ExistingOnly };

class RecordStore;
struct StoreOpen {
  std::unique_ptr<RecordStore> store;
  StoreError error = StoreError::None;
  QString detail;        // the engine's own words
  int foundVersion = 0;  // with NewerSchema
};

class RecordStore {
 public:
  // Opens the store, creating it or bringing its schema up to `upToVersion`
  // (every migration from the first version on, in one transaction). With
  // ExistingOnly nothing is made: no folder, no file, no tables.
  static StoreOpen open(const StoreAddress& address, int upToVersion = kStoreSchemaVersion,
                        StoreMaking making = StoreMaking::Create);
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  StoreEngine engine() const { return address_.engine; }
  const StoreAddress& address() const { return address_; }
  QSqlDatabase& db() { return db_; }
  int schemaVersion() const { return version_; }
  // The engine's words for the last statement that failed.
  const QString& lastError() const { return lastError_; }
  // Keeps the engine's words of a failed statement or transaction; always false.
  bool failed(const QString& what);

  // A transaction that is rolled back unless committed, also when a pull is cut short.
  class Transaction {
   public:
    explicit Transaction(RecordStore& store);
    ~Transaction();
    bool begun() const { return begun_; }
    bool commit();

   private:
    RecordStore& store_;
    bool begun_ = false;
    bool done_ = false;
  };

 private:
  RecordStore(const StoreAddress& address, const QSqlDatabase& db) : address_(address), db_(db) {}
  bool migrate(int upToVersion, StoreOpen& result);
  int readVersion();

  StoreAddress address_;
  QSqlDatabase db_;
  int version_ = 0;
  QString lastError_;
};

// The stamp as the store keys and sorts it, from an access-log line: the
// reader's date and time as "yyyy-MM-dd hh:mm:ss", or, when they form no valid
// date and time, "?" and the log's own text of them (after every date, so no
// date range takes it in).
QString StampKey(QByteArrayView logLine);

// A passage read back from an access-log line.
struct LoggedPassage {
  int address = 0;
  qint64 card = 0;
  int type = 0;
  QString stamp;  // StampKey
};
// nullopt for anything but the 36 characters the log writes.
std::optional<LoggedPassage> ReadLogLine(QByteArrayView line);

}  // namespace tessaro
