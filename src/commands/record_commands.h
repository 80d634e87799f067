#pragma once
#include "commands/record_codec.h"
#include "session/command_context.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace mirelo::commands {

// Where the records of one read reply go. The download acknowledges or clears records on the
// terminal only after commit() has made every record lasting, so a sink must say when it
// cannot store them rather than drop them.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Takes every record of one reply for the terminal of ctx (machine(), the current terminal
    // number). `requested` is the count the reply was asked for. False when a record cannot be
    // stored; the records taken since the last commit are then dropped.
    virtual bool storeBatch(session::CommandContext& ctx, const std::vector<AttRecord>& records,
                            int requested) = 0;
    // Makes every record taken so far lasting (stored now, or found stored already). Called
    // before anything is acknowledged or cleared, and when a download ends early. False when
    // they cannot be stored; they are dropped then.
    virtual bool commit(session::CommandContext&) { return true; }
    // Why the last storeBatch() or commit() failed, in the database's own words; may be empty.
    virtual QString lastError() const { return {}; }
};

// A stored punch to write back to a terminal, as the database holds it.
struct StoredPunch {
    QString userId;      // the stored text; only a number the wire can carry is sent
    QDateTime checkTime; // the terminal's wall clock; invalid when the row has no time
};

// Where the write-back takes its punches from, one at a time in the order they are sent, so a
// table of any size is never held in memory.
class StoredPunchSource {
public:
    virtual ~StoredPunchSource() = default;
    // How many punches next() will give, for the progress bar; -1 when they cannot be read.
    virtual qint64 count() = 0;
    // The next punch; false at the end or when reading fails (error() then says why).
    virtual bool next(StoredPunch& punch) = 0;
    virtual QString error() const = 0;
};

// 0x3C. No line of its own.
bool ReadRecordCounts(session::CommandContext& ctx, qint64 serial, RecordCounts& counts);

// The new records, in batches of at most 25, then the acknowledgement (or, with AutoDelRec
// outside monitoring and no punch meanwhile, clearing the terminal). Used by the new-record
// download, live monitoring and the scheduled download.
bool ReadNewRecords(session::CommandContext& ctx, RecordSink& sink, const QString& caption,
                    qint64 serial);
// Every record on the terminal from the first, then the new ones are acknowledged (or the
// terminal cleared with AutoDelRec).
bool ReadAllRecords(session::CommandContext& ctx, RecordSink& sink, const QString& caption,
                    qint64 serial);
// One batch of new records, stored and acknowledged.
bool TestReadRecords(session::CommandContext& ctx, RecordSink& sink, const QString& caption,
                     qint64 serial);

// 0x4E: the first `count` new records have been collected. No line of its own.
bool AcknowledgeRecords(session::CommandContext& ctx, std::uint32_t count, qint64 serial);
// 0x4E 00 00 00 00: removes every record from the terminal.
bool ClearAllRecords(session::CommandContext& ctx, const QString& caption, qint64 serial);

// Sends every punch of `source` (ops::writeRecordsBack: the Checkinout rows in Logid order) to
// the terminal (0x41) with verification flag 1, status 0 and work code 0; a punch the wire
// cannot carry (no number, no time) is left out. False when the source cannot be read, and at
// the first refusal; no line.
bool WriteRecordsBack(session::CommandContext& ctx, StoredPunchSource& source, qint64 serial);

// The lines of the record operations.
QString countFailedText();                   // Msg119
QString noNewRecordsText();                  // Msg47
QString noRecordsText();                     // Msg48
QString readFailedText();                    // Msg15
QString readDoneText(int total, int read);   // Msg16
QString clearDoneText();                     // Msg116
QString clearFailedText();                   // Msg117
QString storeFailedText(const QString& why); // MsgStoreFailed

} // namespace mirelo::commands
