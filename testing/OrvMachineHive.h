// The settings store's machine hive written by the sqlite3 shell, as an installer of the suite
// would leave it: keys by path ("\" between the names) with string and 32-bit integer values,
// in the store's own tables (its schema made by opening the file once through the store).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/registry/HostRegistryStore.h"
#include "testing/OrvShell.h"

class OrvMachineHive {
  public:
    explicit OrvMachineHive(std::string file) : file_(std::move(file)) {
        std::shared_ptr<HostRegistryStore> store;
        EXPECT_EQ(HostRegistryStore::OpenFile(file_, HostRegistryAccess::kReadWrite, &store),
                  HostRegistryStatus::kOk);
    }

    void String(const std::string& key, const std::string& name, const std::string& text) {
        std::string hex;
        for (unsigned char c : text + std::string(1, '\0')) {  // ASCII as UTF-16LE, with its end
            hex += Hex(c) + "00";
        }
        Put(key, name, 1, hex);
    }
    void Dword(const std::string& key, const std::string& name, uint32_t value) {
        std::string hex;
        for (int i = 0; i < 4; ++i) {
            hex += Hex(static_cast<unsigned char>(value >> (8 * i)));
        }
        Put(key, name, 4, hex);
    }
    // Makes the key (and the keys above it) without a value.
    void Key(const std::string& key) { Run(MakeKey(key)); }

  private:
    static std::string Hex(unsigned char c) {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", c);
        return text;
    }
    static std::string Lower(std::string text) {
        for (char& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    }
    static std::vector<std::string> Names(const std::string& key) {
        std::vector<std::string> names;
        size_t start = 0;
        for (size_t at = key.find('\\');; at = key.find('\\', start)) {
            names.push_back(
                key.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos) {
                break;
            }
            start = at + 1;
        }
        return names;
    }
    // The id of the key as a nested query from the root (id 1).
    static std::string IdOf(const std::vector<std::string>& names, size_t count) {
        std::string id = "1";
        for (size_t i = 0; i < count; ++i) {
            id = "(SELECT id FROM key WHERE parent = " + id + " AND folded = '" + Lower(names[i]) +
                 "')";
        }
        return id;
    }
    static std::string MakeKey(const std::string& key) {
        const std::vector<std::string> names = Names(key);
        std::string sql;
        for (size_t i = 0; i < names.size(); ++i) {
            sql += "INSERT OR IGNORE INTO key(parent, name, folded) VALUES(" + IdOf(names, i) +
                   ", '" + names[i] + "', '" + Lower(names[i]) + "');\n";
        }
        return sql;
    }
    void Put(const std::string& key, const std::string& name, int type, const std::string& hex) {
        Run(MakeKey(key) + "INSERT OR REPLACE INTO value(key, name, folded, type, data) VALUES(" +
            IdOf(Names(key), Names(key).size()) + ", '" + name + "', '" + Lower(name) + "', " +
            std::to_string(type) + ", X'" + hex + "');\n");
    }
    void Run(const std::string& sql) {
        int status = -1;
        (void)OrvSqliteShell(file_, ".timeout 5000\n" + sql, &status);
        EXPECT_EQ(status, 0) << sql;
    }

    std::string file_;
};
