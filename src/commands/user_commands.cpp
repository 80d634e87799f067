/*
 * Runs the user and template commands over an open link: paged user reads, batched user writes,
 * fingerprint template transfer to and from template files, and user deletion. answerOf and
 * replyOf are the shared reply checks: a reply counts only when its code is the command plus 0x80.
 * Refused replies are kept so their return codes can be read. userPause spaces out the exchanges
 * on RS-485.
 */
#include "commands/user_commands.h"

#include "commands/command_exchange.h"
#include "commands/commands_log.h"
#include "link/frame.h"
#include "store/template_file.h"

namespace mirelo::commands {

using link::Command;

namespace {

// Retries after the first attempt, so a page can take up to four exchanges.
constexpr int kPageRetries = 3;

// The reply code and return code of a reply the terminal did send (accepted or refused);
// nullopt when the exchange brought no valid reply.
struct Answer {
    std::uint8_t replyCode = 0;
    std::uint8_t returnCode = 0;
    QByteArray reply;
};

std::optional<Answer> answerOf(const link::ExchangeResult& r) {
    // A refusal still carries a reply and return code, so it is kept. Every other failure gives no
    // answer.
    if (!r.ok() && r.error != link::LinkError::Refused)
        return std::nullopt;
    if (r.reply.size() < static_cast<qsizetype>(link::kReplyHeaderSize))
        return std::nullopt;
    // Bytes 5 and 6 of the reply header hold the reply code and the return code.
    return Answer{static_cast<std::uint8_t>(r.reply.at(5)),
                  static_cast<std::uint8_t>(r.reply.at(6)), r.reply};
}

constexpr std::uint8_t replyOf(Command c) {
    // For example, 0x73 gives 0xF3, 0x44 gives 0xC4 and 0x4C gives 0xCC.
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) + 0x80);
}

QByteArray numberAndFinger(const QString& userid, int finger) {
    const auto number = encodeUserNumber(userid);
    if (!number)
        return {};
    // Six bytes: the five-byte number, then the finger. Empty for a number encodeUserNumber
    // rejects, which callers treat as failure.
    return *number + QByteArray(1, static_cast<char>(finger));
}

} // namespace

void userPause(session::CommandContext& ctx) {
    if (ctx.machine().LinkKind == link::LinkRs485)
        ctx.rs485Pause();
}

std::optional<std::vector<TerminalUser>> ReadUserPage(session::CommandContext& ctx, qint64 serial,
                                                      std::uint8_t pageFlag, int count) {
    // A count outside 1 to 12 fails without an exchange.
    if (count < 1 || count > kMaxUsersPerFrame)
        return std::nullopt;
    for (int retries = 0;; ++retries) {
        const link::ExchangeResult r =
            transact(ctx, serial, Command::ReadUsers, readUsersData(pageFlag, count));
        if (r.ok()) {
            const QByteArray data = link::replyData(r.reply);
            const int n = data.isEmpty() ? -1 : static_cast<std::uint8_t>(data.at(0));
            // Fewer (or more) users than asked for would leave the count read wrong and the
            // next page out of step: the page is asked for again.
            if (n == count && data.size() >= 1 + n * kUserRecordSize) {
                std::vector<TerminalUser> users;
                users.reserve(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i)
                    users.push_back(*decodeUserRecord(data, 1 + i * kUserRecordSize));
                return users;
            }
            qCDebug(lcCommands) << "read users: asked for" << count << "users, the reply holds"
                                << n;
        } else if (!link::replySpoiled(r.error)) {
            return std::nullopt;
        } else {
            qCDebug(lcCommands) << "read users:" << link::errorText(r.error);
        }
        // Trace: attempts run at retries 0, 1, 2 and 3, and a failure at 3 gives nullopt.
        if (retries >= kPageRetries)
            return std::nullopt;
        // Later attempts ask for the same page again rather than the next one.
        pageFlag = UsersPageAgain;
        userPause(ctx);
    }
}

bool WriteUserBatch(session::CommandContext& ctx, qint64 serial, const QByteArray& records,
                    std::uint16_t& result) {
    // Preset, so every false return leaves 0xAFFF.
    result = kBatchFailed;
    const int n = static_cast<int>(records.size() / kUserRecordSize);
    // The size must be an exact multiple of 30: 65 bytes gives n = 2, 60 is not 65, so the call
    // fails.
    if (n < 1 || n > kMaxUsersPerFrame || records.size() != n * kUserRecordSize)
        return false;
    const QByteArray data = QByteArray(1, static_cast<char>(n)) + records;
    const auto a = answerOf(transact(ctx, serial, Command::WriteUser, data));
    if (!a || a->replyCode != replyOf(Command::WriteUser) || a->returnCode == 1)
        return false;
    // A return code other than 0 and 1 with byte 8 of the reply at zero is the "no data" case and
    // counts as all stored.
    if (a->returnCode == 0 || static_cast<std::uint8_t>(a->reply.at(8)) == 0) {
        result = kBatchAllStored;
        return true;
    }
    // A mask needs both of its bytes; a reply that says it has data but lacks them tells
    // nothing of which users were stored.
    const QByteArray mask = link::replyData(a->reply);
    if (mask.size() < 2)
        return false;
    // Data 00 05 gives 0x0005, so users 0 and 2 of the batch were stored.
    result = static_cast<std::uint16_t>((static_cast<std::uint8_t>(mask.at(0)) << 8) |
                                        static_cast<std::uint8_t>(mask.at(1)));
    return true;
}

bool ReadTemplate(session::CommandContext& ctx, qint64 serial, const QString& userid, int finger) {
    const QByteArray data = numberAndFinger(userid, finger);
    if (data.isEmpty())
        return false;
    const auto a = answerOf(transact(ctx, serial, Command::ReadTemplate, data));
    if (!a || a->replyCode != replyOf(Command::ReadTemplate) || a->returnCode == 1)
        return false;
    if (a->returnCode != 0)
        return true; // the terminal holds no template for this finger
    const QByteArray tmpl = link::replyData(a->reply);
    if (tmpl.size() < store::kTemplateSize)
        return false;
    // The file path uses the trimmed number, as WriteTemplate does, so a template read back can be
    // sent again. Only the first kTemplateSize bytes are saved.
    const auto saved = store::saveTemplateFile(store::templateFilePath(userid.trimmed(), finger),
                                               tmpl.left(store::kTemplateSize));
    if (saved != store::TemplateFileError::None) {
        qCWarning(lcCommands) << "template of" << userid << "finger" << finger
                              << "not saved:" << store::errorText(saved);
        return false;
    }
    return true;
}

bool WriteTemplate(session::CommandContext& ctx, qint64 serial, const QString& userid, int finger) {
    const store::TemplateLoad file =
        store::loadTemplateFile(store::templateFilePath(userid.trimmed(), finger));
    if (!file.ok()) {
        // A missing file is the ordinary no-template case and is not logged; other load errors
        // are, and they also skip the finger without failing.
        if (file.error != store::TemplateFileError::Missing)
            qCDebug(lcCommands) << "template of" << userid << "finger" << finger
                                << "not sent:" << store::errorText(file.error);
        return true;
    }
    // The pause comes after a usable file is found, so skipped fingers cost no delay.
    userPause(ctx);
    const QByteArray number = numberAndFinger(userid, finger);
    if (number.isEmpty())
        return false;
    const auto a = answerOf(transact(ctx, serial, Command::WriteTemplate, number + file.tmpl));
    return a && a->replyCode == replyOf(Command::WriteTemplate) && a->returnCode != 1;
}

bool DeleteTerminalUser(session::CommandContext& ctx, qint64 serial, const QString& userid) {
    const auto number = encodeUserNumber(userid);
    if (!number)
        return false;
    const auto a =
        answerOf(transact(ctx, serial, Command::DeleteUser, *number + QByteArray(1, char(0xFF))));
    // The return code is not checked, so a terminal reporting the user absent still counts as
    // success.
    return a && a->replyCode == replyOf(Command::DeleteUser);
}

} // namespace mirelo::commands
