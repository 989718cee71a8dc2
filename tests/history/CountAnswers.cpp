// Another program reading the practice history while the trainer holds it:
// prints how many answers the file holds, or -1 when it cannot be read.
// Opening it and closing it again is what any outside reader does, and the
// last reader to close a database may tidy its journal away.

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM answers", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            rows = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    std::printf("%d\n", rows);
    return 0;
}
