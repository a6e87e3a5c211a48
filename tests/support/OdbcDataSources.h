// OdbcDataSources: the odbc.ini of a test program, in a temporary folder of its own
// with ODBCINI and ODBCSYSINI pointed at it, for SQLite and PostgreSQL data sources.
// Drivers are named by their file, so no odbcinst.ini is needed. The driver manager
// caches what it read of the file for the life of the process, so a data source name
// is never used twice: each Add gives a fresh one. Used from the test thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class OdbcDataSources {
 public:
  // The data sources of this test program; the folder goes when the program ends.
  static OdbcDataSources& Shared();
  ~OdbcDataSources();
  OdbcDataSources(const OdbcDataSources&) = delete;
  OdbcDataSources& operator=(const OdbcDataSources&) = delete;

  // A SQLite data source on the file, with NoCreat=1, so a missing file refuses the
  // logon instead of being created. Returns the data source name, tag first.
  std::string AddSqlite(const std::string& tag, const std::filesystem::path& databaseFile);
  // A PostgreSQL data source; returns its name, tag first.
  std::string AddPostgres(const std::string& tag, const std::string& server, std::uint16_t port,
                          const std::string& database);
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  OdbcDataSources();
  std::string Add(const std::string& tag, const std::string& attributes);

  std::filesystem::path folder_;
  std::vector<std::string> sections_;
  int next_ = 0;
};

// The drivers, by file.
inline constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
inline constexpr const char* kPostgresOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
