#pragma once
#include <QString>
#include <cstdint>

namespace mirelo::termsim {

struct SimOptions {
    std::int64_t serial = 20000;
    QString model = QStringLiteral("K300");
    QString stateFile; // JSON; empty keeps the state in memory
    bool tcp = true;
    bool serialPty = false;
    bool pacedSerial = true; // 9600 bit/s pacing on the serial side
    QString listenHost = QStringLiteral("127.0.0.1");
    quint16 listenPort = 0;       // 0 picks a free port
    bool checkIdentifier = false; // answer only frames addressed to this serial
    int seedRecords = 0;          // punches added at start, one minute apart up to now
    int punchEverySecs = 0;       // > 0: a new punch by a random user this often
    int seedUsers = 0;            // > 0: the users are replaced by this many made-up ones
    int refuseUserMask = -1;      // >= 0: users of a written batch refused by this mask
};

} // namespace mirelo::termsim
