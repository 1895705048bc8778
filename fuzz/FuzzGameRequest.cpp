// The game endpoint on arbitrary input, without the network: the input as a
// form body, and sealed in a real envelope as the request text. Nothing may
// crash; a request it accepts names a room of digits and a player 1 or 2; a
// refusal never carries "~".
#include "protocol/Envelope.h"
#include "protocol/GameServerProtocol.h"
#include "server/core/Log.h"
#include "server/game/GameEndpoint.h"
#include "server/game/GameRequest.h"
#include "server/game/InMemoryTurnStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace velkoda::server;
using namespace velkoda::server::game;

void Check(const HttpResponse& r) {
    const bool sealed = r.body.find('~') != std::string::npos;
    if ((r.status == 200) != sealed) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GameEndpoint* endpoint = [] {
        SetLogLevel(LogLevel::Error);
        static GameEndpoint e(GameSettings{}, std::make_shared<InMemoryTurnStore>(64));
        return &e;
    }();
    static const velkoda::online::Envelope envelope{std::string(kDefaultEnvelopePassword)};
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto r = ParseGameRequest(text);
    switch (r.kind) {
    case GameRequestKind::Throw:
    case GameRequestKind::TurnChange:
    case GameRequestKind::ForcedTurnChange:
        if (!IsRoomCode(r.room) || (r.player != 1 && r.player != 2)) __builtin_trap();
        break;
    case GameRequestKind::RoomList:
        for (const auto& room : r.rooms)
            if (!IsRoomCode(room)) __builtin_trap();
        break;
    default:
        break;
    }

    HttpRequest request;
    request.method = "POST";
    request.path = std::string(velkoda::online::kGameServerPath);
    request.body = text;
    Check(endpoint->Handle(request));
    request.body = velkoda::online::GameServerFormBody(envelope.Seal(text));
    Check(endpoint->Handle(request));
    return 0;
}
