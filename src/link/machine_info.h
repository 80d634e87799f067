#pragma once
#include <QString>
#include <cstdint>

namespace mirelo::link {

enum LinkKindValue : int { LinkUsb = 0, LinkTcp = 1, LinkRs485 = 2 };

// The terminal of the current connection, filled from its list item before each open.
struct TMachineInfo {
    std::int32_t Number = 0;
    std::int64_t Serial = 0;
    QString Name;
    std::int32_t LinkKind = LinkTcp;
    QString Address; // TCP: host or host:port; RS-485: COM number or device path; USB: unused
    bool Connected = false;
    QString Model;
};

} // namespace mirelo::link
