/*
 * Carries out turn steps by running a Lua script in Redis and turning its integer reply back into
 * game types. Apply, for a player number, and ApplySeated, for a uid, both end in Step, which
 * builds the keys and arguments and checks the reply before reading it. The object keeps no turn
 * state of its own. An empty optional means no usable answer came back, while an Outcome left at
 * its defaults means the uid has no seat.
 */
#include "server/redis/RedisTurnStore.h"

#include "server/core/Log.h"
#include "server/redis/RedisKeys.h"

namespace velkoda::server::redis {

namespace {

// The turn rule of ApplyTurnRule, on the room's hash in one step.
// KEYS[1] the turn key and, for a seated step, KEYS[2] the seats key.
// ARGV action (t throw, c change, f forced change), the player (or, for a
// seated step, the uid whose seat is the player), the drawn number, the
// request id, the idle seconds, the time in ms, the ms a turn must sit before
// the other seat may take it. Answers {result, holder, thrown, last, player,
// last drawer, since}, or {-1} when the uid has no seat.
const std::string kStepScript = R"lua(
local player
if #KEYS == 2 then
  player = 0
  local seats = redis.call('GET', KEYS[2])
  if seats then
    local i = 0
    for uid in string.gmatch(seats, '%S+') do
      i = i + 1
      if i <= 2 and uid == ARGV[2] then player = i end
    end
  end
  if player == 0 then return {-1} end
else
  player = tonumber(ARGV[2])
end
local s = redis.call('HMGET', KEYS[1], 'h', 't', 'n', 'rid', 'res', 'd', 's')
if s[4] == ARGV[4] then
  return {tonumber(s[5]), tonumber(s[1]), tonumber(s[2]), tonumber(s[3]), player,
          tonumber(s[6]) or 0, tonumber(s[7]) or 0}
end
local holder = tonumber(s[1]) or 1
local thrown = s[2] == '1'
local last = tonumber(s[3]) or 0
local drawer = tonumber(s[6]) or 0
local now = tonumber(ARGV[6])
local since = tonumber(s[7]) or 0
if since == 0 then since = now end
local res = 4
local function pass(to)
  holder = to; thrown = false; since = now; res = 3
end
if ARGV[1] == 't' then
  if holder ~= player then res = 0
  elseif thrown then res = 2
  else thrown = true; last = tonumber(ARGV[3]); drawer = player; since = now; res = 1 end
elseif ARGV[1] == 'c' then
  if thrown then pass(3 - holder) end
elseif player == holder then
  pass(3 - holder)
elseif now - since > tonumber(ARGV[7]) and drawer ~= player then
  pass(player)
else
  res = 5
end
local t = 0
if thrown then t = 1 end
redis.call('HSET', KEYS[1], 'h', holder, 't', t, 'n', last, 'd', drawer, 's', since,
           'rid', ARGV[4], 'res', res)
redis.call('EXPIRE', KEYS[1], ARGV[5])
return {res, holder, t, last, player, drawer, since}
)lua";

} // namespace

// The digest is taken from the same text that Step sends, so the two stay paired.
RedisTurnStore::RedisTurnStore(std::shared_ptr<RedisClient> client, std::chrono::seconds roomIdle)
    : client_(std::move(client)), idleSeconds_(std::to_string(roomIdle.count())),
      digest_(RedisClient::Digest(kStepScript)), rng_(std::random_device{}()) {}

// The generator changes its state with each draw and has no locking of its own, so one lock covers
// both draws.
std::string RedisTurnStore::RequestId() {
    std::lock_guard lock(rngMutex_);
    return std::to_string(rng_()) + "-" + std::to_string(rng_());
}

std::optional<game::SeatedTurns::Outcome> RedisTurnStore::Step(const std::string& room,
                                                               const std::string& who, bool seated,
                                                               game::TurnAction action, int drawn,
                                                               game::TurnTime time) {
    const char* code = action == game::TurnAction::Throw    ? "t"
                       : action == game::TurnAction::Change ? "c"
                                                            : "f";
    // The number of keys picks the script's branch: with two it looks for who among the first two
    // seats, with one it reads who as the player number.
    std::vector<std::string> keys{TurnKey(room)};
    if (seated) keys.push_back(SeatsKey(room));
    // For example, player 2 sends a forced change while player 1 has held the turn since 10000 and
    // was the last drawer, with takeAfterMs 5000. At nowMs 15001 the wait of 5001 is more than
    // 5000, so the turn passes and the answer starts {3, 2, 0}. At nowMs 15000 it is not, and the
    // result is 5.
    const auto reply = client_->Script(kStepScript, digest_, keys,
                                       {code, who, std::to_string(drawn), RequestId(), idleSeconds_,
                                        std::to_string(time.nowMs), std::to_string(time.takeAfterMs)});
    if (!reply) return std::nullopt;
    const auto bad = [&] {
        Log(LogLevel::Error, "redis " + client_->Address().ToString() + ": unexpected answer to a turn step" +
                                 (reply->type == Reply::Type::Error ? ": " + reply->text : std::string()));
        return std::nullopt;
    };
    if (reply->type != Reply::Type::Array) return bad();
    const auto& e = reply->elements;
    // Redis ends an array at the first Lua nil, so a field the script could not read as a number
    // shortens the reply and fails the size check below.
    for (const auto& x : e)
        if (x.type != Reply::Type::Integer) return bad();
    // Must come before the size check, which would reject this one-element answer.
    if (e.size() == 1 && e[0].integer == -1) return Outcome{}; // not seated
    if (e.size() != 7 || e[0].integer < 0 || e[0].integer > 5 || (e[1].integer != 1 && e[1].integer != 2))
        return bad();
    Outcome out;
    out.player = static_cast<int>(e[4].integer);
    // The cast needs Result's enumerators to keep the script's numbers, 0 to 5.
    out.step.result = static_cast<game::TurnStep::Result>(e[0].integer);
    out.step.state.holder = static_cast<int>(e[1].integer);
    out.step.state.thrown = e[2].integer == 1;
    out.step.state.lastNumber = static_cast<int>(e[3].integer);
    out.step.state.lastDrawer = static_cast<int>(e[5].integer);
    out.step.state.sinceMs = e[6].integer;
    return out;
}

std::optional<game::TurnStep> RedisTurnStore::Apply(const std::string& room, game::TurnAction action,
                                                    int player, int drawn, game::TurnTime time) {
    const auto out = Step(room, std::to_string(player), false, action, drawn, time);
    if (!out) return std::nullopt;
    return out->step;
}

std::optional<game::SeatedTurns::Outcome> RedisTurnStore::ApplySeated(const std::string& room,
                                                                      const std::string& uid,
                                                                      game::TurnAction action, int drawn,
                                                                      game::TurnTime time) {
    return Step(room, uid, true, action, drawn, time);
}

// DEL answers with the number of keys removed, so a room without a turn gives 0 and still counts
// as forgotten. The stored request id goes too, and the next step starts from the script's
// defaults: holder 1, nothing thrown.
bool RedisTurnStore::Forget(const std::string& room) {
    const auto reply = client_->Run({"DEL", TurnKey(room)});
    return reply && reply->type == Reply::Type::Integer;
}

std::string RedisTurnStore::Describe() const {
    return "redis " + client_->Address().ToString() + " (shared; rooms idle " + idleSeconds_ +
           " s are forgotten)";
}

} // namespace velkoda::server::redis
