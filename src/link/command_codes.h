#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace mirelo::link {

// Every command the console sends. The reply code is always the command plus 0x80.
enum class Command : std::uint8_t {
    ReadParams1 = 0x30,
    WriteParams1 = 0x31,
    ReadParams2 = 0x32,
    WriteParams2 = 0x33,
    SetClock = 0x39,
    ReadNetwork = 0x3A,
    WriteNetwork = 0x3B,
    ReadRecordCounts = 0x3C,
    ClearAdmins = 0x3D,
    ReadRecords = 0x40,
    WriteRecord = 0x41,
    ReadTemplate = 0x44,
    WriteTemplate = 0x45,
    ReadModel = 0x48,
    DeleteUser = 0x4C,
    ClearRecords = 0x4E,
    Initialise = 0x4F,
    WriteDoorPeriods = 0x51,
    WriteGroup = 0x53,
    WriteBell = 0x55,
    ReadMessage = 0x56,
    AddMessage = 0x57,
    ReadMessageIndex = 0x58,
    DeleteMessages = 0x59,
    OpenDoor = 0x5E,
    ReadStatusList = 0x70,
    WriteStatusList = 0x71,
    ReadUsers = 0x72,
    WriteUser = 0x73,
};

constexpr std::uint8_t kFrameStart = 0xA5;
// A correctly checksummed frame with this code is never the reply to anything.
constexpr std::uint8_t kNoticeReplyCode = 0xDF;
constexpr std::size_t kFrameBufferSize = 600;
constexpr std::size_t kCommandHeaderSize = 8;
constexpr std::size_t kReplyHeaderSize = 9;
constexpr std::size_t kMaxCommandData = kFrameBufferSize - kCommandHeaderSize - 2; // 590
constexpr std::size_t kMaxReplyData = kFrameBufferSize - kReplyHeaderSize - 2;     // 589

struct CommandInfo {
    Command command;
    int dataLength; // -1: variable
    std::string_view operation;
};

// The data length each command carries; nullopt for a byte that is no known command.
std::optional<CommandInfo> commandInfo(std::uint8_t code);

} // namespace mirelo::link
