#include "server/redis/RedisTurnStore.h"

#include "server/core/Log.h"
#include "server/redis/RedisKeys.h"

namespace velkoda::server::redis {

namespace {

// The turn rule of ApplyTurnRule, on the room's hash in one step.
// KEYS[1] turn key; ARGV action (t throw, c change, f forced change), player,
// drawn number, request id, idle seconds. Answers {result, holder, thrown, last}.
const std::string kStepScript = R"lua(
local s = redis.call('HMGET', KEYS[1], 'h', 't', 'n', 'rid', 'res')
if s[4] == ARGV[4] then
  return {tonumber(s[5]), tonumber(s[1]), tonumber(s[2]), tonumber(s[3])}
end
local holder = tonumber(s[1]) or 1
local thrown = s[2] == '1'
local last = tonumber(s[3]) or 0
local res
if ARGV[1] == 't' then
  if holder ~= tonumber(ARGV[2]) then res = 0
  elseif thrown then res = 2
  else thrown = true; last = tonumber(ARGV[3]); res = 1 end
elseif ARGV[1] == 'c' and not thrown then
  res = 4
else
  holder = 3 - holder; thrown = false; res = 3
end
local t = 0
if thrown then t = 1 end
redis.call('HSET', KEYS[1], 'h', holder, 't', t, 'n', last, 'rid', ARGV[4], 'res', res)
redis.call('EXPIRE', KEYS[1], ARGV[5])
return {res, holder, t, last}
)lua";

} // namespace

RedisTurnStore::RedisTurnStore(std::shared_ptr<RedisClient> client, std::chrono::seconds roomIdle)
    : client_(std::move(client)), idleSeconds_(std::to_string(roomIdle.count())),
      digest_(RedisClient::Digest(kStepScript)), rng_(std::random_device{}()) {}

std::string RedisTurnStore::RequestId() {
    std::lock_guard lock(rngMutex_);
    return std::to_string(rng_()) + "-" + std::to_string(rng_());
}

std::optional<game::TurnStep> RedisTurnStore::Apply(const std::string& room, game::TurnAction action,
                                                    int player, int drawn) {
    const char* code = action == game::TurnAction::Throw    ? "t"
                       : action == game::TurnAction::Change ? "c"
                                                            : "f";
    const auto reply =
        client_->Script(kStepScript, digest_, {TurnKey(room)},
                        {code, std::to_string(player), std::to_string(drawn), RequestId(), idleSeconds_});
    if (!reply) return std::nullopt;
    if (reply->type != Reply::Type::Array || reply->elements.size() != 4) {
        Log(LogLevel::Error, "redis " + client_->Address().ToString() + ": unexpected answer to a turn step" +
                                 (reply->type == Reply::Type::Error ? ": " + reply->text : std::string()));
        return std::nullopt;
    }
    const auto& e = reply->elements;
    for (const auto& x : e)
        if (x.type != Reply::Type::Integer) return std::nullopt;
    if (e[0].integer < 0 || e[0].integer > 4 || (e[1].integer != 1 && e[1].integer != 2)) return std::nullopt;
    game::TurnStep step;
    step.result = static_cast<game::TurnStep::Result>(e[0].integer);
    step.state.holder = static_cast<int>(e[1].integer);
    step.state.thrown = e[2].integer == 1;
    step.state.lastNumber = static_cast<int>(e[3].integer);
    return step;
}

bool RedisTurnStore::Forget(const std::string& room) {
    const auto reply = client_->Run({"DEL", TurnKey(room)});
    return reply && reply->type == Reply::Type::Integer;
}

std::string RedisTurnStore::Describe() const {
    return "redis " + client_->Address().ToString() + " (shared; rooms idle " + idleSeconds_ +
           " s are forgotten)";
}

} // namespace velkoda::server::redis
