/*
 * Owns one prepared SQLite statement and wraps each run of it in a Scope. A caller prepares once,
 * then for each run binds parameters, steps and reads columns through a Scope, whose destructor
 * readies the statement for the next run. SQLite result codes are passed back unchanged, so
 * checking them is up to the caller.
 */
#include "platform/store/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

namespace platform {

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // This object is the statement's sole owner, so the old one is finalized before its
        // pointer is overwritten; finalizing null does nothing.
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

int SqliteStatement::Prepare(sqlite3* db, std::string_view sql) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    // On an error SQLite leaves statement_ null, so operator bool is then false.
    return sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
}

SqliteStatement::Scope::~Scope() {
    // A reset keeps the bound values, so they are cleared separately.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int SqliteStatement::Scope::BindText(int parameter, std::string_view text) {
    // A null pointer would bind SQL NULL; an empty text must stay a text.
    const char* data = text.data() != nullptr ? text.data() : "";
    // SQLITE_TRANSIENT: SQLite copies the text, so the caller's buffer may go at once.
    return sqlite3_bind_text64(statement_, parameter, data, text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int SqliteStatement::Scope::BindInt64(int parameter, std::int64_t value) {
    return sqlite3_bind_int64(statement_, parameter, value);
}

int SqliteStatement::Scope::Step() {
    return sqlite3_step(statement_);
}

int SqliteStatement::Scope::ColumnType(int column) const {
    return sqlite3_column_type(statement_, column);
}

std::int64_t SqliteStatement::Scope::ColumnInt64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::Scope::ColumnText(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    // Asked after the text, because fetching the text may convert the value and change its length.
    const int bytes = sqlite3_column_bytes(statement_, column);
    if (text == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

}  // namespace platform
