// Users and fingerprint templates: read users in pages, write users in batches, read and write
// one finger's template, delete a user.
#include "link/command_codes.h"
#include "termsim/lib/command_handler.h"

#include <QRandomGenerator>
#include <algorithm>

namespace mirelo::termsim {

namespace {

using link::Command;

constexpr int kMaxPage = 12;
constexpr std::uint8_t kNoTemplate = 2; // return code: the finger is not enrolled

// A model without fingerprint templates refuses the template commands.
bool keepsTemplates(const TerminalState& s) {
    return !s.model.contains(QLatin1String("RK-C"));
}

std::uint64_t numberAt(const QByteArray& d, qsizetype at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 5; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(d[at + i]);
    return v;
}

SimUser* findUser(TerminalState& s, std::uint64_t number) {
    for (SimUser& u : s.userList)
        if (u.number() == number)
            return &u;
    return nullptr;
}

void recount(TerminalState& s) {
    s.users = static_cast<std::uint32_t>(s.userList.size());
    std::uint32_t fingers = 0;
    for (const SimUser& u : s.userList)
        fingers += (u.templates[0].isEmpty() ? 0 : 1) + (u.templates[1].isEmpty() ? 0 : 1);
    s.fingerprints = fingers;
}

// The record as sent: byte 26 says which fingers the terminal holds.
QByteArray recordToSend(const SimUser& u) {
    QByteArray r = u.record;
    r[26] =
        static_cast<char>((u.templates[0].isEmpty() ? 0 : 1) | (u.templates[1].isEmpty() ? 0 : 2));
    return r;
}

// 0x72: flag, count. Flag 1 starts at the first user, 0 goes on after the last page, 0x10
// sends the last page again.
HandlerResult readUsers(TerminalState& s, const CommandRequest& req) {
    const auto flag = static_cast<std::uint8_t>(req.data[0]);
    const int count = static_cast<std::uint8_t>(req.data[1]);
    if (count < 1 || count > kMaxPage)
        return HandlerResult::failed();
    const std::size_t size = s.userList.size();
    std::size_t start = 0;
    std::size_t n = static_cast<std::size_t>(count);
    switch (flag) {
    case 0x01:
        start = 0;
        break;
    case 0x00:
        start = s.userCursor;
        break;
    case 0x10:
        start = s.lastUserPageStart;
        n = s.lastUserPageCount;
        break;
    default:
        return HandlerResult::failed();
    }
    start = std::min(start, size);
    n = std::min(n, size - start);
    QByteArray d;
    d.append(static_cast<char>(n));
    for (std::size_t k = 0; k < n; ++k)
        d.append(recordToSend(s.userList[start + k]));
    s.lastUserPageStart = start;
    s.lastUserPageCount = n;
    s.userCursor = start + n;
    return HandlerResult::ok(d);
}

// 0x73: n, then n records. A user already there gets the new record and keeps its templates.
// Users refused by refuseUserMask are not stored; the reply then carries return code 2 and the
// mask of the users stored.
HandlerResult writeUsers(TerminalState& s, const CommandRequest& req) {
    if (req.data.isEmpty())
        return HandlerResult::failed();
    const int n = static_cast<std::uint8_t>(req.data[0]);
    if (n < 1 || n > kMaxPage || req.data.size() != 1 + n * kUserRecordSize)
        return HandlerResult::failed();
    std::uint16_t stored = 0xFFFF;
    for (int i = 0; i < n; ++i) {
        if (s.refuseUserMask & (1u << i)) {
            stored = static_cast<std::uint16_t>(stored & ~(1u << i));
            continue;
        }
        const QByteArray record = req.data.mid(1 + i * kUserRecordSize, kUserRecordSize);
        if (SimUser* u = findUser(s, numberAt(record, 0))) {
            u->record = record;
        } else {
            SimUser added;
            added.record = record;
            s.userList.push_back(added);
        }
    }
    recount(s);
    if (stored == 0xFFFF)
        return HandlerResult::changed();
    QByteArray mask;
    mask.append(static_cast<char>(stored >> 8));
    mask.append(static_cast<char>(stored & 0xFF));
    return {2, mask, true};
}

int fingerOf(const QByteArray& d) {
    const int f = static_cast<std::uint8_t>(d[5]);
    return f == 1 || f == 2 ? f : 0;
}

// 0x44: number, finger. The 338 bytes; return code 2 for a finger not enrolled.
HandlerResult readTemplate(TerminalState& s, const CommandRequest& req) {
    const int finger = fingerOf(req.data);
    SimUser* u = findUser(s, numberAt(req.data, 0));
    if (!keepsTemplates(s) || !finger || !u)
        return HandlerResult::failed();
    const QByteArray& t = u->templates[finger - 1];
    if (t.isEmpty())
        return {kNoTemplate, {}, false};
    return HandlerResult::ok(t);
}

// 0x45: number, finger, 338 bytes, for a user the terminal holds.
HandlerResult writeTemplate(TerminalState& s, const CommandRequest& req) {
    const int finger = fingerOf(req.data);
    SimUser* u = findUser(s, numberAt(req.data, 0));
    if (!keepsTemplates(s) || !finger || !u)
        return HandlerResult::failed();
    u->templates[finger - 1] = req.data.mid(6, kTemplateSize);
    recount(s);
    return HandlerResult::changed();
}

// 0x4C: number, 0xFF. Return code 1 when there is no such user.
HandlerResult deleteUser(TerminalState& s, const CommandRequest& req) {
    const std::uint64_t number = numberAt(req.data, 0);
    const auto it = std::find_if(s.userList.begin(), s.userList.end(),
                                 [number](const SimUser& u) { return u.number() == number; });
    if (it == s.userList.end())
        return HandlerResult::failed();
    s.userList.erase(it);
    recount(s);
    return HandlerResult::changed();
}

} // namespace

void seedUsers(TerminalState& s, int count, quint32 seed) {
    QRandomGenerator rng(seed);
    s.userList.clear();
    for (int i = 1; i <= count; ++i) {
        SimUser u;
        QByteArray r(kUserRecordSize, '\0');
        r[3] = static_cast<char>((i >> 8) & 0xFF);
        r[4] = static_cast<char>(i & 0xFF);
        // A password of four digits with a leading zero on every third user.
        if (i % 3 == 0) {
            r[5] = 0x40;
            r[6] = static_cast<char>((i >> 8) & 0xFF);
            r[7] = static_cast<char>(i & 0xFF);
        } else {
            r[5] = r[6] = r[7] = static_cast<char>(0xFF);
        }
        const std::uint32_t card =
            (i % 2 == 0) ? 1000000u + static_cast<std::uint32_t>(i) : 0xFFFFFFFFu;
        for (int b = 0; b < 4; ++b)
            r[8 + b] = static_cast<char>((card >> (8 * (3 - b))) & 0xFF);
        const QByteArray name = QStringLiteral("User %1").arg(i).toLatin1().left(10);
        r.replace(12, name.size(), name);
        r[23] = 1;
        r[29] = static_cast<char>((i == 1 ? 0xC0 : 0x40) + (r[8] != 0 ? 0x10 : 0));
        u.record = r;
        for (auto& t : u.templates) {
            t.resize(kTemplateSize);
            for (auto& c : t)
                c = static_cast<char>(rng.bounded(256));
        }
        s.userList.push_back(u);
    }
    recount(s);
}

void addUserHandlers(HandlerRegistry& r) {
    r.add(static_cast<std::uint8_t>(Command::ReadUsers), readUsers);
    r.add(static_cast<std::uint8_t>(Command::WriteUser), writeUsers);
    r.add(static_cast<std::uint8_t>(Command::ReadTemplate), readTemplate);
    r.add(static_cast<std::uint8_t>(Command::WriteTemplate), writeTemplate);
    r.add(static_cast<std::uint8_t>(Command::DeleteUser), deleteUser);
}

} // namespace mirelo::termsim
