#pragma once
// A prepared statement of the song index, finalized when it goes out of scope. Text crosses as
// UTF-8; wide text is converted on the way in and out.
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zel {

class SqlStatement {
 public:
  SqlStatement() = default;
  SqlStatement(sqlite3* db, std::string_view sql);
  ~SqlStatement();
  SqlStatement(SqlStatement&& o) noexcept;
  SqlStatement& operator=(SqlStatement&& o) noexcept;
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  // Parameters count from 1.
  void bind(int i, int64_t v);
  void bindText(int i, std::string_view utf8);
  void bindText(int i, std::u16string_view text);
  void bindNull(int i);
  int bindIndex(const char* name) const;

  // The library's step result (SQLITE_ROW, SQLITE_DONE or an error).
  int step();
  bool stepRow();
  // Reset and clear the bindings, ready for the next use.
  void reset();
  void finalize();

  int64_t columnInt(int i) const;
  double columnDouble(int i) const;
  bool columnIsNull(int i) const;
  std::string columnText(int i) const;
  std::u16string columnText16(int i) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs statements that return nothing; false when one fails.
bool execSql(sqlite3* db, const char* sql);

// First column of the first row of `sql` (0 when there is no row), -1 when it cannot be run.
int64_t queryInt(sqlite3* db, const char* sql);

}  // namespace zel
