// Everything the game reads from the game server and from the room records,
// on arbitrary text: the "~" cut, the "}," split, the reply parsers, the flat
// JSON reader and the listeners' rules. Run twice: on the text as a reply
// body, and sealed in an envelope so the parsers see it as an opened reply.
#include "protocol/Envelope.h"
#include "protocol/FlatJson.h"
#include "protocol/GameServerProtocol.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace velkoda::online;

void ReadOpened(const std::string& opened) {
    (void)SplitReply(opened);
    if (const auto t = ParseThrowReply(opened)) (void)t->throwNumber;
    if (const auto c = ParseTurnChangeReply(opened)) (void)c->holder;
    (void)ParseVersionReply(opened);
    if (const auto j = FlatJson::Parse(opened)) {
        (void)j->GetInt("Turn");
        (void)j->GetString("ss");
    }
    const auto record = ReadOnlineRecord(true, opened);
    if (record.kind == OnlineRecordKind::RoomGone) __builtin_trap();
    (void)IsJoiningRecord(opened);
    (void)IsRoomStatusRecord(true, opened);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Envelope envelope("Q7kLm2pX9vRt4wZb8nHc3dJ");
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const auto cut = CutReply(text)) ReadOpened(envelope.Open(*cut));
    ReadOpened(text);
    (void)OpenRecord(envelope, text);

    // The same text as the plain content of a real reply and a real record.
    const std::string sealed = envelope.Seal(text);
    const auto cut = CutReply("~" + sealed + "~");
    if (!cut || envelope.Open(*cut) != Envelope::ToAscii(text)) __builtin_trap();
    if (OpenRecord(envelope, WrapRecord(envelope, text)) != Envelope::ToAscii(text)) __builtin_trap();
    return 0;
}
