#include "commands/record_commands.h"

#include "commands/command_exchange.h"
#include "link/frame.h"
#include "link/link.h"
#include "store/database.h"
#include "store/texts.h"

#include <QSqlQuery>
#include <algorithm>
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

// Whether a failed exchange had the start of a reply: its reply code had arrived.
bool replyBegan(const QByteArray& partial) {
    return partial.size() > 5 && partial.at(5) != 0;
}

// One 0x40 batch: `count` records asked for with `mode`. A reply that began to arrive and then
// failed, or whose records are not the number asked for, is asked for again with mode 0x10 up
// to three times; silence or a refusal ends the batch at once. Nullopt when it failed.
std::optional<std::vector<AttRecord>> readBatch(session::CommandContext& ctx, qint64 serial,
                                                std::uint8_t mode, int count) {
    link::Link* l = ctx.link();
    if (!l)
        return std::nullopt;
    QByteArray frame =
        link::buildCommand(serial, Command::ReadRecords, readRequestData(mode, count));
    bool began = false;
    for (int retries = 0;; ++retries) {
        QByteArray reply;
        if (l->exchange(frame, reply)) {
            if (!link::replyAccepted(reply, Command::ReadRecords))
                return std::nullopt;
            ReadReply rr = decodeReadReply(link::replyData(reply));
            if (rr.count == count && rr.complete)
                return std::move(rr.records);
            // The terminal answered, but not with the records asked for: storing fewer and
            // acknowledging the full count would lose punches.
            began = true;
        } else if (replyBegan(l->partialReply())) {
            began = true;
        }
        if (!began || retries >= kReadRetries)
            return std::nullopt;
        frame = link::buildCommand(serial, Command::ReadRecords, readRequestData(ReadAgain, count));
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

// The time of a stored record as the terminal's wall clock, on either engine.
std::optional<std::uint32_t> storedSeconds(const QVariant& v) {
    const QDateTime dt = store::readDateTime(v);
    if (!dt.isValid())
        return std::nullopt;
    return recordSeconds(dt.date(), dt.time());
}

} // namespace

bool ReadRecordCounts(session::CommandContext& ctx, qint64 serial, RecordCounts& counts) {
    QByteArray reply;
    if (!transact(ctx, serial, Command::ReadRecordCounts, {}, &reply))
        return false;
    const auto c = decodeCounts(link::replyData(reply));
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
    QByteArray reply;
    link::Link* l = ctx.link();
    const QByteArray frame = link::buildCommand(serial, Command::ReadRecords,
                                                readRequestData(ReadFirstNew, kMaxRecordsPerRead));
    ReadReply rr;
    if (l && l->exchange(frame, reply) && link::replyAccepted(reply, Command::ReadRecords))
        rr = decodeReadReply(link::replyData(reply));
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
    return transact(ctx, serial, Command::ClearRecords, acknowledgeData(count));
}

bool ClearAllRecords(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    if (!transact(ctx, serial, Command::ClearRecords, clearAllData())) {
        reportLine(ctx, caption, clearFailedText());
        return false;
    }
    quietLine(ctx, caption, clearDoneText());
    return true;
}

bool WriteRecordsBack(session::CommandContext& ctx, qint64 serial) {
    const QSqlDatabase db = ctx.database();
    link::Link* l = ctx.link();
    if (!l || !db.isOpen())
        return false;
    {
        QSqlQuery count(db);
        if (!store::execSql(count, QStringLiteral("Select count(*) from Checkinout")) ||
            !count.next())
            return false;
        const int rows = count.value(0).toInt();
        if (rows > 0) {
            ctx.progressPosition(0);
            ctx.progressMaximum(rows);
        }
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!store::execSql(q,
                        QStringLiteral("Select Userid, CheckTime from Checkinout order by Logid")))
        return false;
    while (q.next()) {
        ctx.yield();
        bool numeric = false;
        const qulonglong user = q.value(0).toString().trimmed().toULongLong(&numeric);
        const auto secs = storedSeconds(q.value(1));
        // A row the wire cannot carry (no number, no time) is left out rather than sent wrong.
        if (numeric && user <= kMaxUserId && secs) {
            AttRecord r;
            r.userId = user;
            r.seconds = *secs;
            r.attFlag = 1;
            QByteArray reply;
            if (!l->exchange(link::buildCommand(serial, Command::WriteRecord, encodeRecord(r)),
                             reply) ||
                !link::replyAccepted(reply, Command::WriteRecord) ||
                link::replyDataLength(reinterpret_cast<const std::uint8_t*>(reply.constData())) !=
                    0)
                return false;
        }
        ctx.progressAdvance(1);
    }
    return true;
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
