#pragma once
// The Lua scripts of the rooms in Redis (keys in RedisKeys.h). Each runs
// atomically on one area's keys (one cluster slot), so a write's access
// check, seat claim, quota step, change and publication are one step for
// every process at once. The values arrive checked and in the stored form:
// the scripts never parse JSON, they move leaves.
#include <string>

namespace velkoda::server::redis::scripts {

// A write to one area.
// KEYS  1 data, 2 version, 3 seats, 4 turn, 5 recent, 6 once
// ARGV  1 uid, 2 admin (1|0), 3 room code ("" outside the rooms), 4 a seat may be
//       taken (1|0: the user's room quota has room for it), 5 expected version
//       ("" any), 6 request id, 7 on-disconnect ids, one a line ("" none; a
//       connection's writes of one room go together), 8 the publish
//       command, 9 the channel, 10 the write's record (JSON), 11 the most leaves
//       the area may hold, 12 the number of changes; then per change its path,
//       its number of leaves n and n pairs (leaf path, JSON text)
// Answers {"ok", version, seats, claimed (1|0), released seats}, {"once"} (on-
// disconnect writes that already ran), {"stale", version}, {"claim"} (a
// seat would be taken: ask the quota first), {"denied"} or {"toobig"}.
inline const std::string kWrite = R"lua(
local rid = ARGV[6]
for _, e in ipairs(redis.call('LRANGE', KEYS[5], 0, -1)) do
  local sep = string.find(e, ' ', 1, true)
  if sep and string.sub(e, 1, sep - 1) == rid then
    return {'ok', tonumber(string.sub(e, sep + 1)), redis.call('GET', KEYS[3]) or '', 0, ''}
  end
end
local once = {}
for id in string.gmatch(ARGV[7], '[^\n]+') do
  if redis.call('SISMEMBER', KEYS[6], id) == 1 then return {'once'} end
  once[#once + 1] = id
end
local v = tonumber(redis.call('GET', KEYS[2]) or '0')
if ARGV[5] ~= '' and tonumber(ARGV[5]) ~= v then return {'stale', v} end
local uid, admin, room = ARGV[1], ARGV[2] == '1', ARGV[3]
local seatsText = redis.call('GET', KEYS[3]) or ''
local seats = {}
local member = false
for u in string.gmatch(seatsText, '%S+') do
  seats[#seats + 1] = u
  if u == uid then member = true end
end
if not admin and (uid == '' or room == '' or (#seats >= 2 and not member)) then return {'denied'} end
local changes, i, written = {}, 13, false
for c = 1, tonumber(ARGV[12]) do
  local n = tonumber(ARGV[i + 1])
  changes[c] = {ARGV[i], i + 2, n}
  if n > 0 then written = true end
  i = i + 2 + 2 * n
end
-- A seat is taken by writing something, not by deleting.
local claim = written and not admin and uid ~= '' and not member and #seats < 2
if claim and ARGV[4] ~= '1' then return {'claim'} end
-- The leaves after the write, worked out before anything changes.
local before = redis.call('HKEYS', KEYS[1])
local kept, set = {}, {}
for _, f in ipairs(before) do kept[f] = true end
local function under(f, p) return f == p or string.sub(f, 1, #p + 1) == p .. '/' end
for _, ch in ipairs(changes) do
  local p, at, n = ch[1], ch[2], ch[3]
  for f in pairs(kept) do if under(f, p) then kept[f] = nil end end
  for f in pairs(set) do if under(f, p) then set[f] = nil end end
  if n > 0 then
    -- A leaf above the written path becomes an object.
    local cut = string.find(p, '/', 1, true)
    while cut do
      local a = string.sub(p, 1, cut - 1)
      kept[a] = nil
      set[a] = nil
      cut = string.find(p, '/', cut + 1, true)
    end
    for k = 0, n - 1 do set[ARGV[at + 2 * k]] = ARGV[at + 2 * k + 1] end
  end
end
local count = 0
for _ in pairs(kept) do count = count + 1 end
for _ in pairs(set) do count = count + 1 end
if count > tonumber(ARGV[11]) then return {'toobig'} end
local gone = {}
for _, f in ipairs(before) do
  if not kept[f] and not set[f] then gone[#gone + 1] = f end
end
for k = 1, #gone, 1000 do redis.call('HDEL', KEYS[1], unpack(gone, k, math.min(k + 999, #gone))) end
local pairs_ = {}
for f, t in pairs(set) do
  pairs_[#pairs_ + 1] = f
  pairs_[#pairs_ + 1] = t
  if #pairs_ >= 2000 then
    redis.call('HSET', KEYS[1], unpack(pairs_))
    pairs_ = {}
  end
end
if #pairs_ > 0 then redis.call('HSET', KEYS[1], unpack(pairs_)) end
local claimed, released = 0, ''
if claim then
  seats[#seats + 1] = uid
  seatsText = table.concat(seats, ' ')
  redis.call('SET', KEYS[3], seatsText)
  claimed = 1
  -- A room that begins starts its turns afresh.
  if #seats == 1 then redis.call('DEL', KEYS[4]) end
end
if room ~= '' and #seats > 0 then
  -- A room whose record is gone is over: its code is free for a new pair.
  local record = 'RoomCode/' .. room
  local live = false
  for f in pairs(kept) do if under(f, record) then live = true; break end end
  if not live then for f in pairs(set) do if under(f, record) then live = true; break end end end
  if not live then
    released = seatsText
    seatsText = ''
    redis.call('DEL', KEYS[3], KEYS[4])
  end
end
v = redis.call('INCR', KEYS[2])
redis.call('LPUSH', KEYS[5], rid .. ' ' .. v)
redis.call('LTRIM', KEYS[5], 0, 7)
if #once > 0 then
  redis.call('SADD', KEYS[6], unpack(once))
  redis.call('EXPIRE', KEYS[6], 86400)
end
redis.call(ARGV[8], ARGV[9], v .. '\n' .. seatsText .. '\n' .. ARGV[10])
return {'ok', v, seatsText, claimed, released}
)lua";

// An area's leaves under a path, with its version and seats, at one moment.
// KEYS  1 data, 2 version, 3 seats; ARGV 1 the path ("" the whole area)
// Answers {version, seats, field, JSON text, field, JSON text, ...}.
inline const std::string kRead = R"lua(
local out = {tonumber(redis.call('GET', KEYS[2]) or '0'), redis.call('GET', KEYS[3]) or ''}
local p = ARGV[1]
local all = redis.call('HGETALL', KEYS[1])
for k = 1, #all, 2 do
  local f = all[k]
  if p == '' or f == p or string.sub(f, 1, #p + 1) == p .. '/' then
    out[#out + 1] = f
    out[#out + 1] = all[k + 1]
  end
end
return out
)lua";

// A seat in one more room, if the user's quota has room (or it holds it already).
// KEYS 1 the user's rooms; ARGV 1 room code, 2 quota. Answers 1 or 0.
inline const std::string kReserveRoom = R"lua(
if redis.call('SISMEMBER', KEYS[1], ARGV[1]) == 1 then return 1 end
if redis.call('SCARD', KEYS[1]) >= tonumber(ARGV[2]) then return 0 end
redis.call('SADD', KEYS[1], ARGV[1])
return 1
)lua";

// An on-disconnect write kept under the user's quota.
// KEYS 1 the user's on-disconnect writes; ARGV 1 field, 2 "BYTES WRITE",
// 3 bytes, 4 admin (1|0), 5 writes allowed, 6 bytes allowed.
// Answers "ok", "writes" or "bytes".
inline const std::string kHoldOnDisconnect = R"lua(
if ARGV[4] ~= '1' then
  local held = redis.call('HVALS', KEYS[1])
  if #held >= tonumber(ARGV[5]) then return 'writes' end
  local bytes = tonumber(ARGV[3])
  for _, h in ipairs(held) do bytes = bytes + tonumber(string.match(h, '^%d+')) end
  if bytes > tonumber(ARGV[6]) then return 'bytes' end
end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
return 'ok'
)lua";

// The process is alive for another lease, unless a survivor took it over.
// KEYS 1 lease, 2 takeover; ARGV 1 lease milliseconds. Answers "ok" or "lost".
inline const std::string kRenewLease = R"lua(
if redis.call('EXISTS', KEYS[2]) == 1 then return 'lost' end
redis.call('SET', KEYS[1], '1', 'PX', ARGV[1])
return 'ok'
)lua";

// A survivor takes over a process whose lease ran out.
// KEYS 1 lease, 2 takeover; ARGV 1 the survivor, 2 how long it may take (ms).
// Answers "mine", "alive" or "taken".
inline const std::string kTakeOver = R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 then return 'alive' end
if redis.call('SET', KEYS[2], ARGV[1], 'NX', 'PX', ARGV[2]) then return 'mine' end
return 'taken'
)lua";

} // namespace velkoda::server::redis::scripts
