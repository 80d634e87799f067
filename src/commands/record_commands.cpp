#include "commands/record_commands.h"

#include "commands/command_exchange.h"
#include "commands/commands_log.h"
#include "link/frame.h"
#include "link/link.h"
#include "store/texts.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace mirelo::commands {

using link::Command;

namespace {

// A resent batch is asked for at most this many more times.
constexpr int kReadRetries = 3;

// The DelayTime pause between steps, made only on RS-485.
void pause(session::CommandContext& ctx) {
    if (ctx.machine().LinkKind == link::LinkRs485)
        ctx.rs485Pause();
}

// Lines that live monitoring keeps out of the pane: it polls every five seconds.
void quietLine(session::CommandContext& ctx, const QString& caption, const QString& text) {
    if (!ctx.monitoring())
        reportLine(ctx, caption, text);
}

// Records the database refused. Shown even while monitoring, whose read lines are silent: the
// punches stay on the terminal, but nothing is collected until the operator mends the database.
void storeFailed(session::CommandContext& ctx, const QString& caption, const RecordSink& sink) {
    quietLine(ctx, caption, readFailedText());
    reportLine(ctx, caption, storeFailedText(sink.lastError()));
}

// One 0x40 batch: `count` records asked for with `mode`. A reply that came spoiled (cut short,
// bad checksum, too long, a notice in its place), or whose records are not the number asked
// for, is asked for again with mode 0x10 up to three times; silence, a lost connection or a
// refusal ends the batch at once. Nullopt when it failed.
std::optional<std::vector<AttRecord>> readBatch(session::CommandContext& ctx, qint64 serial,
                                                std::uint8_t mode, int count) {
    bool began = false;
    for (int retries = 0;; ++retries) {
        const link::ExchangeResult r =
            transact(ctx, serial, Command::ReadRecords, readRequestData(mode, count));
        if (r.ok()) {
            ReadReply rr = decodeReadReply(link::replyData(r.reply));
            if (rr.count == count && rr.complete)
                return std::move(rr.records);
            // The terminal answered, but not with the records asked for: storing fewer and
            // acknowledging the full count would lose punches.
            began = true;
            qCDebug(lcCommands) << "read batch: asked for" << count << "records, the reply counts"
                                << rr.count << (rr.complete ? "" : "and carries fewer");
        } else if (link::replySpoiled(r.error)) {
            began = true;
            qCDebug(lcCommands) << "read batch:" << link::errorText(r.error);
        } else if (r.error == link::LinkError::Refused) {
            return std::nullopt;
        }
        if (!began || retries >= kReadRetries)
            return std::nullopt;
        mode = ReadAgain;
        pause(ctx);
    }
}

enum class Download { NewRecords, AllRecords };

// The common loop of both downloads: `total` records in batches of 25, the first with
// `firstMode`. False when stopped, a batch failed or a batch could not be stored.
bool readBatches(session::CommandContext& ctx, RecordSink& sink, const QString& caption,
                 qint64 serial, std::uint32_t total, std::uint8_t firstMode, int& read) {
    pause(ctx);
    ctx.progressPosition(0);
    ctx.progressMaximum(static_cast<int>(total));
    const std::uint32_t batches = (total + kMaxRecordsPerRead - 1) / kMaxRecordsPerRead;
    for (std::uint32_t i = 0; i < batches; ++i) {
        if (!ctx.running())
            return false;
        ctx.yield();
        const int count = static_cast<int>(
            std::min<std::uint32_t>(kMaxRecordsPerRead, total - kMaxRecordsPerRead * i));
        const auto records =
            readBatch(ctx, serial, i == 0 ? firstMode : std::uint8_t{ReadContinue}, count);
        // A batch that cannot be stored fails like one that cannot be read: nothing is
        // acknowledged, so the terminal offers the same records to the next download.
        if (!records) {
            quietLine(ctx, caption, readFailedText());
            return false;
        }
        if (!sink.storeBatch(ctx, *records, count)) {
            storeFailed(ctx, caption, sink);
            return false;
        }
        ctx.progressAdvance(count);
        read += count;
        pause(ctx);
    }
    return true;
}

bool download(session::CommandContext& ctx, RecordSink& sink, const QString& caption, qint64 serial,
              Download kind) {
    pause(ctx);
    RecordCounts before;
    if (!ReadRecordCounts(ctx, serial, before)) {
        quietLine(ctx, caption, countFailedText());
        return false;
    }
    const bool all = kind == Download::AllRecords;
    const std::uint32_t total = all ? before.records : before.newRecords;
    if (total == 0) {
        if (all)
            reportLine(ctx, caption, noRecordsText());
        else
            quietLine(ctx, caption, noNewRecordsText());
        return true;
    }

    int read = 0;
    const bool complete =
        readBatches(ctx, sink, caption, serial, total, all ? ReadFirstOfAll : ReadFirstNew, read);
    // What was stored is kept even when the download ends early: nothing is acknowledged then,
    // and the next download skips what it finds stored.
    const bool lasting = sink.commit(ctx);
    if (!complete)
        return false;
    if (!lasting) {
        storeFailed(ctx, caption, sink);
        return false;
    }
    quietLine(ctx, caption, readDoneText(static_cast<int>(total), read));

    // Every record is stored now. The terminal may be cleared only when no punch came in
    // meanwhile; otherwise exactly the collected new records are acknowledged.
    const std::uint32_t collectedNew = before.newRecords;
    const bool autoDel = ctx.settings().autoDelRec && (all || !ctx.monitoring());
    if (autoDel) {
        pause(ctx);
        RecordCounts after;
        if (ReadRecordCounts(ctx, serial, after) && after.records == before.records) {
            pause(ctx);
            ClearAllRecords(ctx, caption, serial);
            return true;
        }
    }
    if (collectedNew != 0 || !all) {
        pause(ctx);
        AcknowledgeRecords(ctx, collectedNew, serial);
    }
    return true;
}

} // namespace

bool ReadRecordCounts(session::CommandContext& ctx, qint64 serial, RecordCounts& counts) {
    const link::ExchangeResult r = transact(ctx, serial, Command::ReadRecordCounts);
    if (!r.ok())
        return false;
    const auto c = decodeCounts(link::replyData(r.reply));
    if (!c)
        return false;
    counts = *c;
    return true;
}

bool ReadNewRecords(session::CommandContext& ctx, RecordSink& sink, const QString& caption,
                    qint64 serial) {
    return download(ctx, sink, caption, serial, Download::NewRecords);
}

bool ReadAllRecords(session::CommandContext& ctx, RecordSink& sink, const QString& caption,
                    qint64 serial) {
    return download(ctx, sink, caption, serial, Download::AllRecords);
}

bool TestReadRecords(session::CommandContext& ctx, RecordSink& sink, const QString& caption,
                     qint64 serial) {
    RecordCounts counts;
    if (!ReadRecordCounts(ctx, serial, counts)) {
        quietLine(ctx, caption, countFailedText());
        return false;
    }
    if (counts.newRecords == 0) {
        quietLine(ctx, caption, noNewRecordsText());
        return true;
    }
    ReadReply rr;
    const link::ExchangeResult r = transact(ctx, serial, Command::ReadRecords,
                                            readRequestData(ReadFirstNew, kMaxRecordsPerRead));
    if (r.ok())
        rr = decodeReadReply(link::replyData(r.reply));
    // The terminal sends what it has, up to the 25 asked for; all of it must be there.
    if (rr.count < 0 || rr.count > kMaxRecordsPerRead || !rr.complete) {
        quietLine(ctx, caption, readFailedText());
        return false;
    }
    if (!sink.storeBatch(ctx, rr.records, rr.count) || !sink.commit(ctx)) {
        storeFailed(ctx, caption, sink);
        return false;
    }
    pause(ctx);
    return AcknowledgeRecords(ctx, static_cast<std::uint32_t>(rr.count), serial);
}

bool AcknowledgeRecords(session::CommandContext& ctx, std::uint32_t count, qint64 serial) {
    return transact(ctx, serial, Command::ClearRecords, acknowledgeData(count)).ok();
}

bool ClearAllRecords(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    if (!transact(ctx, serial, Command::ClearRecords, clearAllData()).ok()) {
        reportLine(ctx, caption, clearFailedText());
        return false;
    }
    quietLine(ctx, caption, clearDoneText());
    return true;
}

bool WriteRecordsBack(session::CommandContext& ctx, StoredPunchSource& source, qint64 serial) {
    if (!ctx.link())
        return false;
    const qint64 rows = source.count();
    if (rows < 0)
        return false;
    if (rows > 0) {
        ctx.progressPosition(0);
        ctx.progressMaximum(static_cast<int>(std::min<qint64>(rows, INT_MAX)));
    }
    StoredPunch punch;
    while (source.next(punch)) {
        ctx.yield();
        bool numeric = false;
        const qulonglong user = punch.userId.trimmed().toULongLong(&numeric);
        // A row the wire cannot carry (no number, no time) is left out rather than sent wrong.
        if (numeric && user <= kMaxUserId && punch.checkTime.isValid()) {
            AttRecord r;
            r.userId = user;
            r.seconds = recordSeconds(punch.checkTime.date(), punch.checkTime.time());
            r.attFlag = 1;
            const link::ExchangeResult sent =
                transact(ctx, serial, Command::WriteRecord, encodeRecord(r));
            if (!sent.ok() || !link::replyData(sent.reply).isEmpty())
                return false;
        }
        ctx.progressAdvance(1);
    }
    // A read that failed part way has not sent every punch.
    return source.error().isEmpty();
}

QString countFailedText() {
    return store::text(texts::Msg119);
}
QString noNewRecordsText() {
    return store::text(texts::Msg47);
}
QString noRecordsText() {
    return store::text(texts::Msg48);
}
QString readFailedText() {
    return store::text(texts::Msg15);
}
QString readDoneText(int total, int read) {
    QString text = store::text(texts::Msg16);
    for (int v : {total, read}) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(v));
    }
    return text;
}
QString clearDoneText() {
    return store::text(texts::Msg116);
}
QString clearFailedText() {
    return store::text(texts::Msg117);
}
QString storeFailedText(const QString& why) {
    QString text = store::text(texts::MsgStoreFailed);
    return text.replace(QLatin1String("%s"), why);
}

} // namespace mirelo::commands
