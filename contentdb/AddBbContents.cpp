#include "contentdb/AddBbContents.h"

bool AddBbContents::operator()(HxDBSqlCommandGetAllContentsEnumerator& command) const {
    bool complete = false;
    try {
        const XpSharedPtr<SQLiteDB::SQLiteRecordset> recordset = command.GetRecordset();
        if (recordset && parent_) {
            if (!recordset->IsAtEnd()) {
                parent_->ReserveChildren(command.GetRowCount());
                do {
                    HxDBContentData content;
                    HxDBSqlCommandGetAllContentsEnumerator::ReadRecord(*recordset, content);
                    parent_->AppendContent(content);
                } while (recordset->MoveNext());
            }
            complete = true;
        }
    } catch (...) {
        complete = false;  // every exception ends here: the sink reports the failure
    }
    // The statement is finalized before the transaction ends.
    command.DropRecordset();
    return complete;
}
