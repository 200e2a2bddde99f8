#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// One prepared SQLite statement, finalized with the object. Values only ever enter through the
// Bind functions, never through the SQL text. Use() gives a scope that resets the statement and
// clears its bindings when it ends, so a finished read never holds a read transaction open.
class SqliteStatement {
  public:
    SqliteStatement() = default;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    ~SqliteStatement();

    // Prepares `sql` (a fixed text of the program) on `db`. Returns the SQLite result code.
    int Prepare(sqlite3* db, std::string_view sql);
    explicit operator bool() const { return statement_ != nullptr; }

    class Scope {
      public:
        explicit Scope(sqlite3_stmt* statement) : statement_(statement) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

        // Parameters count from 1. Each returns the SQLite result code.
        int BindText(int parameter, std::string_view text);
        int BindInt64(int parameter, std::int64_t value);
        // SQLITE_ROW, SQLITE_DONE or an error code.
        int Step();
        // Column access for the current row.
        int ColumnType(int column) const;
        std::int64_t ColumnInt64(int column) const;
        std::string ColumnText(int column) const;

      private:
        sqlite3_stmt* statement_;
    };
    Scope Use() { return Scope(statement_); }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace platform
