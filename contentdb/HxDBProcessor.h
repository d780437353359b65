// The processors from which the concrete SQL commands are composed: each fills one slot of the
// command's HxDBCommandProcessor (the parameters or the results), and a tag class selects how a
// row is read (HxDBRowReader) or a value bound (HxDBParamBinder). A concrete command derives from
// HxDBUTF8SqlCommand and from at most one result and one parameter processor. Processors run on
// the database thread inside the command's Execute; the results are read by the caller after a
// synchronous run. The enumerator processor guards its kept recordset with its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "contentdb/HxDBSqlCommand.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpSingleLock.h"

// Scalars, pairs and vectors of scalars, read from column 0 on and bound from parameter N on.
struct HxDBTagDefault {};
// The row reader and binder that a concrete command defines itself: Command::ReadRow(recordset,
// value) and Command::BindFields(statement, firstParameter, value).
template <typename Command>
struct HxDBTagFieldsDefined {};

// How a row becomes a value of type V under a tag. Specialised per (type, tag).
template <typename V, typename Tag>
struct HxDBRowReader;

template <>
struct HxDBRowReader<int32_t, HxDBTagDefault> {
    static void Read(const SQLiteDB::SQLiteRecordset& row, int32_t& value) {
        value = row.At(0).GetInt();
    }
};

template <>
struct HxDBRowReader<uint32_t, HxDBTagDefault> {
    static void Read(const SQLiteDB::SQLiteRecordset& row, uint32_t& value) {
        value = static_cast<uint32_t>(row.At(0).GetInt());
    }
};

template <>
struct HxDBRowReader<XpStringT, HxDBTagDefault> {
    static void Read(const SQLiteDB::SQLiteRecordset& row, XpStringT& value) {
        value = HxFromUtf8(row.At(0).GetText(), row.At(0).GetTextLength());
    }
};

template <>
struct HxDBRowReader<std::pair<int32_t, int32_t>, HxDBTagDefault> {
    static void Read(const SQLiteDB::SQLiteRecordset& row, std::pair<int32_t, int32_t>& value) {
        value = {row.At(0).GetInt(), row.At(1).GetInt()};
    }
};

// The element of a map from a long to a pair of longs: column 0 is the key.
template <>
struct HxDBRowReader<std::pair<int32_t, std::pair<int32_t, int32_t>>, HxDBTagDefault> {
    static void Read(const SQLiteDB::SQLiteRecordset& row,
                     std::pair<int32_t, std::pair<int32_t, int32_t>>& value) {
        value = {row.At(0).GetInt(), {row.At(1).GetInt(), row.At(2).GetInt()}};
    }
};

template <typename V, typename Command>
struct HxDBRowReader<V, HxDBTagFieldsDefined<Command>> {
    static void Read(const SQLiteDB::SQLiteRecordset& row, V& value) {
        Command::ReadRow(row, value);
    }
};

// How a value of type V is bound from parameter N on under a tag.
template <typename V, typename Tag>
struct HxDBParamBinder;

template <>
struct HxDBParamBinder<int32_t, HxDBTagDefault> {
    static void Bind(SQLiteDB::SQLiteStatementHandle& statement, int n, int32_t value) {
        statement.BindInt(n, value);
    }
};

template <>
struct HxDBParamBinder<int64_t, HxDBTagDefault> {
    static void Bind(SQLiteDB::SQLiteStatementHandle& statement, int n, int64_t value) {
        statement.BindInt64(n, value);
    }
};

template <>
struct HxDBParamBinder<double, HxDBTagDefault> {
    static void Bind(SQLiteDB::SQLiteStatementHandle& statement, int n, double value) {
        statement.BindDouble(n, value);
    }
};

template <>
struct HxDBParamBinder<XpStringT, HxDBTagDefault> {
    static void Bind(SQLiteDB::SQLiteStatementHandle& statement, int n, const XpStringT& value) {
        const std::string utf8 = HxToUtf8(value);
        statement.BindText(n, utf8.data(), static_cast<int>(utf8.size()));
    }
};

// A vector binds its elements to N, N + 1, and so on.
template <typename E>
struct HxDBParamBinder<std::vector<E>, HxDBTagDefault> {
    static void Bind(SQLiteDB::SQLiteStatementHandle& statement, int n,
                     const std::vector<E>& values) {
        for (const E& value : values) {
            HxDBParamBinder<E, HxDBTagDefault>::Bind(statement, n++, value);
        }
    }
};

template <typename V, typename Command>
struct HxDBParamBinder<V, HxDBTagFieldsDefined<Command>> {
    static void Bind(SQLiteDB::SQLiteStatementHandle& statement, int n, const V& value) {
        Command::BindFields(statement, n, value);
    }
};

namespace HxDBProcessorDetail {

template <typename C>
concept IsMap = requires {
    typename C::key_type;
    typename C::mapped_type;
};

// The element a row is read into: maps read a (key, value) pair with a non-constant key.
template <typename C>
struct Element {
    using type = typename C::value_type;
};
template <IsMap C>
struct Element<C> {
    using type = std::pair<typename C::key_type, typename C::mapped_type>;
};

template <typename C, typename E>
void Add(C& container, E&& element) {
    if constexpr (IsMap<C>) {
        container.insert(std::forward<E>(element));
    } else {
        container.push_back(std::forward<E>(element));
    }
}

// Turns every row from the current one on into an element. A failed step throws.
template <typename C, typename Tag>
void ReadRows(SQLiteDB::SQLiteRecordset& recordset, C& container) {
    if (recordset.IsAtEnd()) {
        return;
    }
    using E = typename Element<C>::type;
    do {
        E element{};
        HxDBRowReader<E, Tag>::Read(recordset, element);
        Add(container, std::move(element));
    } while (recordset.MoveNext());
}

}  // namespace HxDBProcessorDetail

// The first row into one value; false, and the value untouched, when there is no row.
template <typename V, typename Tag = HxDBTagDefault>
class HxDBProcessorGetObject : public virtual HxDBCommandProcessor {
  public:
    explicit HxDBProcessorGetObject(V initial = V()) : object_(std::move(initial)) {}

    bool GetTheColumns(SQLiteDB::SQLiteRecordset& recordset) override {
        if (recordset.IsAtEnd()) {
            return false;
        }
        HxDBRowReader<V, Tag>::Read(recordset, object_);
        return true;
    }

    const V& GetObject() const { return object_; }

  protected:
    V object_;
};

using HxDBProcessorGetTheColumnAsLongOfRecord = HxDBProcessorGetObject<int32_t, HxDBTagDefault>;
using HxDBProcessorGetTheColumnAsULongOfRecord = HxDBProcessorGetObject<uint32_t, HxDBTagDefault>;
using HxDBProcessorGetTheColumnAsStringOfRecord = HxDBProcessorGetObject<XpStringT, HxDBTagDefault>;

// Every row into one element of the container (vectors and lists at the back, maps by key).
template <typename C, typename Tag = HxDBTagDefault>
class HxDBProcessorGetObjectCollection : public virtual HxDBCommandProcessor {
  public:
    bool GetTheColumns(SQLiteDB::SQLiteRecordset& recordset) override {
        HxDBProcessorDetail::ReadRows<C, Tag>(recordset, collection_);
        return true;
    }

    const C& GetCollection() const { return collection_; }
    C& GetCollection() { return collection_; }

  protected:
    C collection_;
};

// The same into a container owned by the caller, which must outlive the run.
template <typename C, typename Tag = HxDBTagDefault>
class HxDBProcessorGetObjectCollectionRef : public virtual HxDBCommandProcessor {
  public:
    explicit HxDBProcessorGetObjectCollectionRef(C* collection) : collection_(collection) {}

    bool GetTheColumns(SQLiteDB::SQLiteRecordset& recordset) override {
        HxDBProcessorDetail::ReadRows<C, Tag>(recordset, *collection_);
        return true;
    }

  protected:
    C* collection_;
};

// Keeps the recordset, positioned on its first row, for a sink that reads the rows while the
// transaction is still open. The sink drops it when done, so that the statement is finalized
// before the transaction ends.
template <typename R, typename Tag = HxDBTagDefault>
class HxDBProcessorGetObjectEnumerator : public virtual HxDBCommandProcessor {
  public:
    using Record = R;

    bool GetTheColumns(SQLiteDB::SQLiteRecordset& recordset) override {
        XpSingleLock lock(&recordsetLock_);
        recordset_ = XpMakeShared<SQLiteDB::SQLiteRecordset>(recordset);
        return true;
    }

    XpSharedPtr<SQLiteDB::SQLiteRecordset> GetRecordset() {
        XpSingleLock lock(&recordsetLock_);
        return recordset_;
    }

    void DropRecordset() {
        XpSharedPtr<SQLiteDB::SQLiteRecordset> dropped;
        XpSingleLock lock(&recordsetLock_);
        dropped = recordset_;
        recordset_.Reset();
    }

    // Reads the row the recordset stands on with the tag's reader.
    static void ReadRecord(const SQLiteDB::SQLiteRecordset& recordset, R& record) {
        HxDBRowReader<R, Tag>::Read(recordset, record);
    }

  private:
    XpCriticalSection recordsetLock_;
    XpSharedPtr<SQLiteDB::SQLiteRecordset> recordset_;
};

// Binds a value given at construction from parameter N on.
template <typename V, typename Tag = HxDBTagDefault, int N = 1>
class HxDBProcessorSetObject : public virtual HxDBCommandProcessor {
  public:
    explicit HxDBProcessorSetObject(V parameter) : parameter_(std::move(parameter)) {}

    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override {
        HxDBParamBinder<V, Tag>::Bind(*statement, N, parameter_);
        return statement;
    }

    const V& GetParameter() const { return parameter_; }

  protected:
    V parameter_;
};

using HxDBProcessorSetTheParameterAsLongOfRecord = HxDBProcessorSetObject<int32_t, HxDBTagDefault>;
using HxDBProcessorSetTheParameterAsStringOfRecord =
    HxDBProcessorSetObject<XpStringT, HxDBTagDefault>;
