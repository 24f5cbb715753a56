#include "library_codec.h"

#include "record_walk.h"

// LibraryCodec::records: a library document to its record tables, checking every limit on the way.

namespace stagora {

namespace {

class TablesSink : public recordwalk::Sink {
public:
    explicit TablesSink(RecordTables &tables) : tables_(tables) {}

    void row(LinkTable table, const recordwalk::Key &key, std::span<const recordwalk::Column> columns) override
    {
        LinkRow row = Json::object();
        // Room for every column up front: growing an object copies its members (their keys are const).
        row.get_ref<Json::object_t &>().reserve(columns.size());
        for (const recordwalk::Column &column : columns)
            appendColumn(row, column.name, *column.value);
        tables_[table].insert(key.text(), std::move(row));
    }

private:
    RecordTables &tables_;
};

class CheckOnly : public recordwalk::Sink {
public:
    void row(LinkTable, const recordwalk::Key &, std::span<const recordwalk::Column>) override {}
};

} // namespace

RecordTables LibraryCodec::records(const Json &library)
{
    RecordTables tables;
    for (const auto &[table, member] : {std::pair{LinkTable::songs, "songs"}, std::pair{LinkTable::sets, "sets"},
                                        std::pair{LinkTable::setGroups, "groups"}}) {
        if (const Json *list = json::memberAt(library, member); list && list->is_array())
            tables[table].reserve(list->size());
    }
    TablesSink sink(tables);
    recordwalk::walk(library, sink);
    return tables;
}

void LibraryCodec::validate(const Json &library)
{
    CheckOnly sink;
    recordwalk::walk(library, sink);
}

} // namespace stagora
