/*
 * Keeps the terminal register in the FingerClient table and converts its rows into TerminalRecord
 * values, list items and edit forms. Reads go by all rows, by FloorID or by ClientNumber through
 * store::selectRows. save validates a TerminalForm, inserts or updates, then reads the row back to
 * return it; storeIpAddress and remove change single rows. save and remove emit changed() once the
 * database has been touched or has failed, but save's early validation refusals do not emit it.
 * The free functions after the class turn records into list items, items back into forms, and
 * items into hint lines for the view.
 */
#include "ops/terminal_registry.h"

#include "store/database.h"
#include "store/texts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>

namespace mirelo::ops {

namespace {

// proposeNewTerminal takes the last row of this ordering as the latest terminal.
const char* const kSelectAll = "SELECT * FROM FingerClient ORDER BY ClientNumber";
const char* const kSelectGroup = "SELECT * FROM FingerClient WHERE FloorID=? ORDER BY ClientNumber";
const char* const kSelectOne = "SELECT * FROM FingerClient WHERE ClientNumber=?";
const char* const kSelectClash = "SELECT * FROM FingerClient WHERE Clientid=? OR ClientNumber=?";

// Written into MachineType by every insert and update that save issues.
constexpr int kMachineType = 2010;
// Node 0 selects every terminal; node k from 1 to 5 selects FloorID k - 1.
constexpr int kGroupNodes = 6; // "所有组" and the five groups

// Columns are read by name; a NULL column gives empty text or 0.
TerminalRecord recordOf(const QSqlRecord& r) {
    TerminalRecord t;
    t.number = r.value(QStringLiteral("ClientNumber")).toString();
    t.serial = r.value(QStringLiteral("Clientid")).toString();
    t.name = r.value(QStringLiteral("ClientName")).toString();
    t.linkMode = r.value(QStringLiteral("LinkMode")).toInt();
    t.address = r.value(QStringLiteral("IPaddress")).toString();
    t.baudrate = r.value(QStringLiteral("Baudrate")).toString();
    t.recStatus = r.value(QStringLiteral("RecStatus")).toInt();
    t.floorId = r.value(QStringLiteral("FloorID")).toInt();
    return t;
}

QVector<TerminalRecord> recordsOf(const QVector<QSqlRecord>& rows) {
    QVector<TerminalRecord> out;
    out.reserve(rows.size());
    for (const QSqlRecord& r : rows)
        out.append(recordOf(r));
    return out;
}

// A typed null QString, so the bound column is stored as NULL rather than as empty text.
QVariant nullText() {
    return QVariant(QMetaType(QMetaType::QString));
}

// Whether the form names the fields every terminal needs.
bool complete(const TerminalForm& f) {
    return !f.number.isEmpty() && !f.serial.isEmpty() && !f.name.isEmpty();
}

// A DNS host name (labels of letters, digits and "-") or a dotted IPv4 address.
bool hostOrIpv4(const QString& host) {
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
    if (dotted.match(host).hasMatch()) {
        const QStringList parts = host.split(QLatin1Char('.'));
        if (parts.size() != 4)
            return false;
        for (const QString& p : parts) {
            bool ok = false;
            if (p.isEmpty() || p.size() > 3 || p.toUInt(&ok) > 255 || !ok)
                return false;
        }
        return true;
    }
    return name.match(host).hasMatch();
}

} // namespace

// Checks the trimmed address by link mode and returns empty text when it passes, otherwise the
// form's message. Mode 1 takes a host or IPv4 address with an optional port from 1 to 65535. Mode
// 2 takes a number from 1 to 255 or an existing path. Every other mode passes unchecked.
QString addressProblem(int linkMode, const QString& address) {
    const QString a = address.trimmed();
    if (linkMode == 1) {
        const qsizetype colon = a.indexOf(QLatin1Char(':'));
        bool ok = hostOrIpv4(colon < 0 ? a : a.left(colon));
        if (ok && colon >= 0) {
            const QString port = a.mid(colon + 1);
            const uint n = port.toUInt(&ok);
            // The leading-digit test rejects a port such as "+80" that toUInt would accept;
            // "gate.local:" fails because the port text is empty.
            ok = ok && !port.isEmpty() && port.front().isDigit() && n >= 1 && n <= 65535;
        }
        return ok ? QString() : store::text(texts::FrmNew::BadNetAddress);
    }
    if (linkMode == 2) {
        bool isNumber = false;
        const int n = a.toInt(&isNumber);
        if (isNumber ? n >= 1 && n <= 255 : !a.isEmpty() && QFileInfo::exists(a))
            return {};
        return store::text(texts::FrmNew::BadComAddress);
    }
    return {};
}

TerminalRegistry::TerminalRegistry(QSqlDatabase db, QObject* parent)
    : QObject(parent), m_db(std::move(db)) {}

// A negative floorId means every group.
QVector<TerminalRecord> TerminalRegistry::records(int floorId, QString* error) const {
    if (floorId < 0)
        return recordsOf(store::selectRows(m_db, QString::fromLatin1(kSelectAll), {}, error));
    return recordsOf(store::selectRows(m_db, QString::fromLatin1(kSelectGroup), {floorId}, error));
}

// Only the first matching row is returned; out may be null to test existence alone.
bool TerminalRegistry::find(const QString& number, TerminalRecord* out, QString* error) const {
    const auto rows = store::selectRows(m_db, QString::fromLatin1(kSelectOne), {number}, error);
    if (rows.isEmpty())
        return false;
    if (out)
        *out = recordOf(rows.first());
    return true;
}

QVector<TerminalItem> TerminalRegistry::FillTerminalList(QString* error) const {
    QVector<TerminalItem> items;
    for (const TerminalRecord& r : records(-1, error))
        items.append(itemForRecord(r, false));
    return items;
}

QVector<TerminalItem> TerminalRegistry::groupItems(int node, QString* error) const {
    QVector<TerminalItem> items;
    if (node < 0 || node >= kGroupNodes)
        return items;
    for (const TerminalRecord& r : records(node == 0 ? -1 : node - 1, error))
        items.append(itemForRecord(r, true));
    return items;
}

// Falls back to number "1" and the default floor when the read fails, the table is empty, or the
// last number is not an int or is int's maximum; otherwise it takes the last row's number plus one
// and that row's floor.
AddProposal TerminalRegistry::proposeNewTerminal() const {
    AddProposal p;
    p.number = QStringLiteral("1");
    QString error;
    const QVector<TerminalRecord> all = records(-1, &error);
    if (!error.isEmpty() || all.isEmpty())
        return p;
    // The last row in text order, which is not the greatest number once there are ten.
    const TerminalRecord& last = all.last();
    bool ok = false;
    const int n = last.number.toInt(&ok);
    if (!ok || n == std::numeric_limits<int>::max())
        return p;
    p.number = QString::number(n + 1);
    p.floorId = last.floorId;
    return p;
}

// Only a unique matching row counts. Example: mode 1 "gate.local" is returned as a network
// address, while mode 2 "3" or "/dev/ttyS0" has no dot and gives empty text.
QString TerminalRegistry::storedNetworkAddress(const QString& number) const {
    if (number.isEmpty())
        return {};
    const auto rows = store::selectRows(m_db, QString::fromLatin1(kSelectOne), {number});
    if (rows.size() != 1)
        return {};
    const TerminalRecord r = recordOf(rows.first());
    // A dotted address is a network one; a bare port number belongs to RS-485.
    if (r.address.contains(QLatin1Char('.')) || (r.linkMode == 1 && !r.address.isEmpty()))
        return r.address;
    return {};
}

// Checks run in order: required fields, address, then the serial and number clash query; only
// after all of them does it write, and it reads the row back at the end.
SaveResult TerminalRegistry::save(const TerminalForm& f) {
    SaveResult res;
    if (!complete(f)) {
        res.outcome = SaveOutcome::Incomplete;
        res.message = store::text(texts::Msg85);
        res.focus = FormField::Number;
        return res;
    }
    if (const QString bad = addressProblem(f.linkMode, f.address); !bad.isEmpty()) {
        res.outcome = SaveOutcome::BadAddress;
        res.message = bad;
        res.focus = FormField::Address;
        return res;
    }

    QString error;
    // Finds every row sharing the serial or the number. Example: adding number 7 with serial 123
    // while row 5 holds serial 123 returns row 5 and refuses with Duplicate.
    const auto clash =
        store::selectRows(m_db, QString::fromLatin1(kSelectClash), {f.serial, f.number}, &error);
    if (!error.isEmpty()) {
        res.error = error;
        emit changed();
        return res;
    }

    const QString duplicate = store::text(texts::Msg86);
    if (f.adding) {
        if (!clash.isEmpty()) {
            res.outcome = SaveOutcome::Duplicate;
            res.message = duplicate;
            res.focus = FormField::Number;
            return res;
        }
    } else {
        // Only the terminal's own row may come back; a single row of another terminal (its own
        // row gone meanwhile) must not be edited in its place either.
        const bool ownOnly = clash.size() == 1 && recordOf(clash.first()).number == f.number;
        // Example, editing terminal 7: rows {7} pass; {7, 5} or {5} alone give Duplicate on the
        // serial field; no row gives an error, because the terminal has vanished.
        if (clash.size() >= 2 || (clash.size() == 1 && !ownOnly)) {
            res.outcome = SaveOutcome::Duplicate;
            res.message = duplicate;
            res.focus = FormField::Serial;
            return res;
        }
        if (clash.isEmpty()) {
            res.error = QStringLiteral("terminal %1 is no longer registered").arg(f.number);
            emit changed();
            return res;
        }
    }

    // Link fields: USB keeps its address, network keeps its baud text.
    const int mode = f.linkMode == 1 || f.linkMode == 2 ? f.linkMode : 0;
    QSqlQuery q(m_db);
    bool ok = false;
    if (f.adding) {
        // On insert the unused link column is NULL: mode 0 stores no address and baud "5", mode 1
        // the address and no baud, mode 2 the address and baud "1".
        const QVariant address = mode == 0 ? nullText() : QVariant(f.address);
        const QVariant baud = mode == 0   ? QVariant(QStringLiteral("5"))
                              : mode == 2 ? QVariant(QStringLiteral("1"))
                                          : nullText();
        ok = store::execSql(q,
                            QStringLiteral("INSERT INTO FingerClient (ClientNumber, Clientid, "
                                           "ClientName, RecStatus, FloorID, MachineType, "
                                           "LinkMode, IPaddress, Baudrate) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            {f.number, f.serial, f.name, f.recStatus, f.floorId, kMachineType, mode,
                             address, baud});
    } else {
        QString set = QStringLiteral("UPDATE FingerClient SET Clientid=?, ClientName=?, "
                                     "RecStatus=?, FloorID=?, MachineType=?, LinkMode=?");
        QVariantList params{f.serial, f.name, f.recStatus, f.floorId, kMachineType, mode};
        // Unlike the insert, the update leaves the other link column as it was instead of nulling
        // it.
        if (mode == 0) {
            set += QStringLiteral(", Baudrate=?");
            params << QStringLiteral("5");
        } else if (mode == 1) {
            set += QStringLiteral(", IPaddress=?");
            params << f.address;
        } else {
            set += QStringLiteral(", IPaddress=?, Baudrate=?");
            params << f.address << QStringLiteral("1");
        }
        set += QStringLiteral(" WHERE ClientNumber=?");
        params << f.number;
        ok = store::execSql(q, set, params);
    }
    // Saved requires both the statement and a read-back that finds the row; the row read back
    // becomes res.record.
    if (!ok) {
        res.error = q.lastError().text();
    } else if (!find(f.number, &res.record, &res.error)) {
        if (res.error.isEmpty())
            res.error = QStringLiteral("terminal %1 was not stored").arg(f.number);
    } else {
        res.outcome = SaveOutcome::Saved;
    }
    emit changed();
    return res;
}

// Sets error only on failure and, unlike save and remove, emits no changed().
bool TerminalRegistry::storeIpAddress(const QString& number, const QString& ip, QString* error) {
    QSqlQuery q(m_db);
    if (store::execSql(q,
                       QStringLiteral("UPDATE FingerClient SET IPaddress=? WHERE ClientNumber=?"),
                       {ip, number}))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// UserPower rows are deleted only after the FingerClient delete succeeded; the error text comes
// from whichever statement failed, and changed() is emitted either way.
bool TerminalRegistry::remove(const QString& number, QString* error) {
    QSqlQuery q(m_db);
    bool ok = store::execSql(q, QStringLiteral("DELETE FROM FingerClient WHERE ClientNumber=?"),
                             {number});
    if (ok)
        ok = store::execSql(q, QStringLiteral("DELETE FROM UserPower WHERE ClientNumber=?"),
                            {number});
    if (!ok && error)
        *error = q.lastError().text();
    emit changed();
    return ok;
}

// The item is always ticked; an empty stored baud shows as "5", and the answered flag sets both
// sub-item 5 and the image.
TerminalItem itemForRecord(const TerminalRecord& r, bool answered) {
    TerminalItem it = makeTerminalItem(r.number, r.name, r.serial, r.linkMode, r.address, true);
    it.subItems[SubAnswered] = answered ? QStringLiteral("1") : QStringLiteral("0");
    it.image = answered ? 0 : 1;
    it.subItems[SubBaud] = r.baudrate.isEmpty() ? QStringLiteral("5") : r.baudrate;
    it.subItems[SubRecStatus] = QString::number(r.recStatus);
    it.subItems[SubGroup] = QString::number(r.floorId);
    return it;
}

// Shows the baud exactly as stored, so a network terminal saved with NULL baud shows an empty
// baud.
TerminalItem addedItem(const TerminalRecord& r) {
    TerminalItem it = itemForRecord(r, false);
    it.subItems[SubBaud] = r.baudrate;
    return it;
}

// Keeps the item's tick, number, answered flag, image and model cache, and rewrites the rest; the
// caption is rebuilt from the item's own number with the new name.
void applyChangedRecord(TerminalItem& item, const TerminalRecord& r) {
    while (item.subItems.size() < kSubItemCount)
        item.subItems.append(QString());
    item.caption = terminalCaption(item.subItems.at(SubNumber), r.name);
    item.subItems[SubName] = r.name;
    item.subItems[SubSerial] = r.serial;
    item.subItems[SubLinkMode] = QString::number(r.linkMode);
    item.subItems[SubAddress] = r.address;
    item.subItems[SubBaud] = r.baudrate;
    item.subItems[SubRecStatus] = QString::number(r.recStatus);
    item.subItems[SubGroup] = QString::number(r.floorId);
}

// A link mode other than "1" or "2" leaves linkMode and address at the form's defaults, so the
// stored address is not copied for mode 0.
TerminalForm formForItem(const TerminalItem& item) {
    TerminalForm f;
    f.adding = false;
    f.number = item.subItems.value(SubNumber);
    f.name = item.subItems.value(SubName);
    f.serial = item.subItems.value(SubSerial);
    f.floorId = item.subItems.value(SubGroup).toInt();
    f.recStatus = item.subItems.value(SubRecStatus).toInt();
    const QString mode = item.subItems.value(SubLinkMode);
    if (mode == QLatin1String("1")) {
        f.linkMode = 1;
        f.address = item.subItems.value(SubAddress);
    } else if (mode == QLatin1String("2")) {
        f.linkMode = 2;
        f.address = item.subItems.value(SubAddress);
    }
    return f;
}

// Empty text allows the edit only when exactly one row is ticked; none or several give Msg52.
QString modifyBlockedText(const TerminalList& list) {
    if (list.checkedCount() == 1)
        return {};
    return store::text(texts::Msg52);
}

int CountTickedTerminals(const TerminalList& list) {
    return list.checkedCount();
}

QStringList terminalHintLines(const TerminalItem& item) {
    const QString number = item.subItems.value(SubNumber);
    const QString mode = item.subItems.value(SubLinkMode);
    const QString address = item.subItems.value(SubAddress);
    QStringList lines;
    lines << store::text(texts::Resource::MachineID) + number;
    lines << store::text(texts::Resource::MachineName) + item.subItems.value(SubName);
    lines << store::text(texts::Resource::MachineSID) + item.subItems.value(SubSerial);
    if (mode == QLatin1String("0")) {
        lines << store::text(texts::Resource::MachineFlag10);
    } else if (mode == QLatin1String("1")) {
        lines << store::text(texts::Resource::MachineFlag20);
        lines << store::text(texts::Resource::MachineFlag21) + address;
    } else if (mode == QLatin1String("2")) {
        lines << store::text(texts::Resource::MachineFlag22);
        lines << store::text(texts::Resource::MachineFlag11) + address;
    }
    // Any answered text other than "0", including empty, shows the linked line.
    if (item.subItems.value(SubAnswered) != QLatin1String("0"))
        lines << store::text(texts::Resource::MachineLink2);
    else
        lines << store::text(texts::Resource::MachineLink1);
    return lines;
}

} // namespace mirelo::ops
