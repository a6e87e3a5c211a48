/*
 * Gives a test program its own ODBC configuration: a temporary folder, two ini files and the
 * environment variables that lead the driver manager to them. The first call of Shared sets this
 * up, so it has to come before the driver manager first reads its configuration. Each added data
 * source gets a numbered name, and odbc.ini is then rewritten with all sections so far.
 */
#include "tests/support/OdbcDataSources.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

OdbcDataSources& OdbcDataSources::Shared() {
  static OdbcDataSources sources;
  return sources;
}

OdbcDataSources::OdbcDataSources() {
  std::string pattern = (fs::temp_directory_path() / "tarven-odbc-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  std::ofstream(folder_ / "odbcinst.ini").flush();
  std::ofstream(folder_ / "odbc.ini").flush();
  setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);
  setenv("ODBCSYSINI", folder_.c_str(), 1);
}

OdbcDataSources::~OdbcDataSources() {
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string OdbcDataSources::AddSqlite(const std::string& tag, const fs::path& databaseFile) {
  return Add(tag, std::string("Driver=") + kSqliteOdbcDriver + "\nDatabase=" +
                      databaseFile.string() + "\nNoCreat=1\n");
}

std::string OdbcDataSources::AddPostgres(const std::string& tag, const std::string& server,
                                         std::uint16_t port, const std::string& database) {
  return Add(tag, std::string("Driver=") + kPostgresOdbcDriver + "\nServername=" + server +
                      "\nPort=" + std::to_string(port) + "\nDatabase=" + database + "\n");
}

std::string OdbcDataSources::Add(const std::string& tag, const std::string& attributes) {
  // Short enough for the 32 characters the driver manager allows a name.
  const std::string name = tag.substr(0, 20) + "_" + std::to_string(next_++);
  sections_.push_back("[" + name + "]\n" + attributes);
  std::ofstream file(folder_ / "odbc.ini", std::ios::trunc);
  for (const std::string& section : sections_) file << section << "\n";
  return name;
}
