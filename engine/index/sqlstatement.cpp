/*
 * Wraps one SQLite statement as an owned handle: construction prepares it, the bind calls fill its
 * parameters, step or stepRow runs it, and the column calls read the current row. reset makes it
 * ready for another round, and finalize or destruction releases it. An empty handle reports false
 * from ok() and steps to SQLITE_MISUSE.
 */
#include "engine/index/sqlstatement.h"

#include <sqlite3.h>

#include "platform/core/text.h"

namespace zel {

// The length goes to SQLite with the pointer, so `sql` needs no terminating NUL. A null `db` or a
// failed prepare leaves the handle empty.
SqlStatement::SqlStatement(sqlite3* db, std::string_view sql) {
  if (!db) return;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SqlStatement::~SqlStatement() { finalize(); }

SqlStatement::SqlStatement(SqlStatement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }

SqlStatement& SqlStatement::operator=(SqlStatement&& o) noexcept {
  if (this != &o) {
    finalize();
    stmt_ = o.stmt_;
    o.stmt_ = nullptr;
  }
  return *this;
}

void SqlStatement::finalize() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

void SqlStatement::bind(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }

void SqlStatement::bindText(int i, std::string_view utf8) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The wide overload depends on
  // this, as its converted string is gone when it returns.
  sqlite3_bind_text(stmt_, i, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void SqlStatement::bindText(int i, std::u16string_view text) {
  bindText(i, std::string_view(plat::utf16ToUtf8(text)));
}

void SqlStatement::bindNull(int i) { sqlite3_bind_null(stmt_, i); }

int SqlStatement::bindIndex(const char* name) const {
  return sqlite3_bind_parameter_index(stmt_, name);
}

int SqlStatement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

bool SqlStatement::stepRow() { return step() == SQLITE_ROW; }

void SqlStatement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  // sqlite3_reset alone keeps the bound values, so they are cleared separately.
  sqlite3_clear_bindings(stmt_);
}

int64_t SqlStatement::columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }

double SqlStatement::columnDouble(int i) const { return sqlite3_column_double(stmt_, i); }

bool SqlStatement::columnIsNull(int i) const {
  return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

std::string SqlStatement::columnText(int i) const {
  const unsigned char* t = sqlite3_column_text(stmt_, i);
  if (!t) return {};
  // Taking the byte count after sqlite3_column_text gives the UTF-8 length and keeps embedded
  // NULs.
  return std::string(reinterpret_cast<const char*>(t),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
}

std::u16string SqlStatement::columnText16(int i) const { return plat::utf8ToUtf16(columnText(i)); }

bool execSql(sqlite3* db, const char* sql) {
  return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int64_t queryInt(sqlite3* db, const char* sql) {
  SqlStatement s(db, sql);
  if (!s.ok()) return -1;
  return s.stepRow() ? s.columnInt(0) : 0;
}

}  // namespace zel
