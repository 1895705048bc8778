#pragma once
// Room codes and the room-code list file "/RoomCode": codes in decimal
// digits separated by single commas, no blanks, no terminator. The list may
// begin with a comma and may name a code twice.
#include "platform/engine/Random.h"

#include <string>
#include <vector>

namespace velkoda {

constexpr const char* kRoomCodeListFile = "/RoomCode";

// The usable codes of a list, in order: items between commas that are not
// empty and pass ButtonNumber. A text without a comma is one item.
std::vector<std::string> ReadRoomCodeList(const std::string& text);

// What room creation writes: the code alone into an empty list, else the
// list, a comma and the code.
std::string AddCreatedRoom(const std::string& list, const std::string& code);

// A fresh room code, uniform over every integer from 10,000,000 to
// 10,000,000,000 (8 to 11 digits), as plain digits.
std::string DrawRoomCode(Random& random);

// The code as a player reads it out: groups of four digits from the right,
// "12 3456 7890". Typed back into a code field, the blanks fall away.
std::string RoomCodeForReading(const std::string& code);

} // namespace velkoda
