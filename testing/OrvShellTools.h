// Helpers of test programs that check the program's files with outside tools (commands run
// through OrvRunForOutput): ask the sqlite3 shell about a settings-store file, and
// build the SQL that finds or makes a key of the store by its "/" path. Used on the test's
// thread.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

// The lines of a text, without their line feeds.
inline std::vector<std::string> OrvLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The settings store keeps names with their lower-case folded form beside them.
inline std::string OrvFolded(std::string name) {
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// A SQL expression for the id of the key at the "/" path below a hive's root (NULL when
// missing).
inline std::string OrvRegistryKeyIdSql(const std::string& path) {
    std::string sql = "1";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        sql = "(SELECT id FROM key WHERE parent = " + sql + " AND folded = '" +
              OrvFolded(path.substr(start, end - start)) + "')";
        start = end + 1;
    }
    return sql;
}

// SQL that makes the key at the path with every missing parent, in a hive file that has the
// store's tables.
inline std::string OrvRegistryMakeKeySql(const std::string& path) {
    std::string sql;
    size_t end = 0;
    while (end != std::string::npos) {
        end = path.find('/', end + 1);
        const std::string part = path.substr(0, end);
        const size_t slash = part.rfind('/');
        const std::string parent =
            slash == std::string::npos ? "1" : OrvRegistryKeyIdSql(part.substr(0, slash));
        const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
        sql += "INSERT OR IGNORE INTO key(parent, name, folded) VALUES(" + parent + ", '" + name +
               "', '" + OrvFolded(name) + "');";
    }
    return sql;
}

// SQL that stores a value of the Windows type number with its bytes as hexadecimal digits.
inline std::string OrvRegistrySetValueSql(const std::string& keyPath, const std::string& name,
                                          int type, const std::string& hexData) {
    return "INSERT OR REPLACE INTO value(key, name, folded, type, data) VALUES(" +
           OrvRegistryKeyIdSql(keyPath) + ", '" + name + "', '" + OrvFolded(name) + "', " +
           std::to_string(type) + ", X'" + hexData + "');";
}

// The settings store's tables, for a hive written by the sqlite3 shell alone.
inline std::string OrvRegistrySchemaSql() {
    return "CREATE TABLE key(id INTEGER PRIMARY KEY AUTOINCREMENT,"
           " parent INTEGER REFERENCES key(id), name TEXT NOT NULL, folded TEXT NOT NULL,"
           " UNIQUE(parent, folded));"
           "INSERT INTO key(id, parent, name, folded) VALUES(1, NULL, '', '');"
           "CREATE TABLE value(key INTEGER NOT NULL REFERENCES key(id) ON DELETE CASCADE,"
           " name TEXT NOT NULL, folded TEXT NOT NULL, type INTEGER NOT NULL,"
           " data BLOB NOT NULL, UNIQUE(key, folded));"
           "PRAGMA user_version = 1;";
}

// The hexadecimal bytes of a NUL-terminated UTF-16LE string of ASCII text.
inline std::string OrvUtf16Hex(const std::string& text) {
    std::string hex;
    char byte[3];
    for (char c : text) {
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(c));
        hex += byte;
        hex += "00";
    }
    return hex + "0000";
}

// The hexadecimal little-endian bytes of a DWORD.
inline std::string OrvDwordHex(unsigned value) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF, (value >> 24) & 0xFF);
    return hex;
}

// The text of a NUL-terminated UTF-16LE value as the shell's hex() prints it (ASCII only).
inline std::string OrvUtf16HexToAscii(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 3 < hex.size(); i += 4) {
        const int low = std::stoi(hex.substr(i, 2), nullptr, 16);
        const int high = std::stoi(hex.substr(i + 2, 2), nullptr, 16);
        if (low == 0 && high == 0) {
            break;
        }
        out.push_back(static_cast<char>(low));
    }
    return out;
}
