/*
 * Describes each terminal command for lookup by its raw byte: one constant table pairs every
 * command with the data length its frame carries and a short description of the operation.
 * commandInfo walks that table and returns the matching entry, so a byte absent from it, including
 * any reply code, yields nullopt.
 */
#include "link/command_codes.h"

#include <array>

namespace mirelo::link {
namespace {

// The size 29 equals the number of Command enumerators, one entry each; WriteUser's -1 marks a
// variable data length.
constexpr std::array<CommandInfo, 29> kCommands{{
    {Command::ReadParams1, 0, "read terminal parameters, first block"},
    {Command::WriteParams1, 10, "write terminal parameters, first block"},
    {Command::ReadParams2, 0, "read terminal parameters, second block"},
    {Command::WriteParams2, 15, "write terminal parameters, second block"},
    {Command::SetClock, 6, "set the terminal clock"},
    {Command::ReadNetwork, 0, "read network parameters"},
    {Command::WriteNetwork, 27, "write network parameters"},
    {Command::ReadRecordCounts, 0, "read record count information"},
    {Command::ClearAdmins, 0, "clear the terminal's administrators"},
    {Command::ReadRecords, 2, "read attendance records"},
    {Command::WriteRecord, 14, "write an attendance record"},
    {Command::ReadTemplate, 6, "read a fingerprint template"},
    {Command::WriteTemplate, 344, "write a fingerprint template"},
    {Command::ReadModel, 0, "read the terminal model"},
    {Command::DeleteUser, 6, "delete a user on the terminal"},
    {Command::ClearRecords, 4, "clear attendance records"},
    {Command::Initialise, 0, "initialise the terminal"},
    {Command::WriteDoorPeriods, 29, "write door time periods"},
    {Command::WriteGroup, 5, "write an access group"},
    {Command::WriteBell, 4, "write a bell time"},
    {Command::ReadMessage, 1, "read a message"},
    {Command::AddMessage, 59, "add a message"},
    {Command::ReadMessageIndex, 0, "read the message index"},
    {Command::DeleteMessages, 1, "delete messages"},
    {Command::OpenDoor, 0, "open the door"},
    {Command::ReadStatusList, 0, "read the attendance status list"},
    {Command::WriteStatusList, 161, "write the attendance status list"},
    {Command::ReadUsers, 2, "read users"},
    {Command::WriteUser, -1, "write a user"},
}};

} // namespace

// A linear search over the 29 entries; for example 0x45 finds WriteTemplate with 344 data bytes,
// while its reply code 0xC5 finds nothing.
std::optional<CommandInfo> commandInfo(std::uint8_t code) {
    for (const auto& c : kCommands)
        if (static_cast<std::uint8_t>(c.command) == code)
            return c;
    return std::nullopt;
}

} // namespace mirelo::link
