// The official client's half of the cross-check with our C++ client
// (tests/platform/net/CrossClientTest.cpp drives it):
//   node cpp-peer.mjs PORT ROOM
// signs in anonymously against the velkoda server on 127.0.0.1:PORT, writes
// {"EncString":"from-js"} at RoomCode/ROOM and prints "wrote", waits for the
// C++ client's {"EncString":"from-cpp"} and prints "saw <json>", then
// registers the room's removal on disconnect and leaves. Every wait is
// bounded; a failure prints "error <text>" and exits 1.
import { ref, set, onValue, onDisconnect, get } from 'firebase/database';
import { connectApp } from './harness.mjs';

const [port, room] = process.argv.slice(2).map(String);
const fail = (e) => { console.log('error ' + (e?.message ?? e)); process.exit(1); };
setTimeout(() => fail('timed out'), 20000).unref();

try {
  const phone = await connectApp(Number(port));
  const roomRef = ref(phone.db, `RoomCode/${room}`);
  await set(roomRef, { EncString: 'from-js' });
  console.log('wrote');
  const seen = await new Promise((resolve) => {
    const stop = onValue(roomRef, (snap) => {
      if (snap.val()?.EncString === 'from-cpp') { stop(); resolve(snap.val()); }
    }, fail);
  });
  // A one-shot read gives the same as the listener saw.
  const read = (await get(roomRef)).val();
  console.log('saw ' + JSON.stringify(seen) + ' read ' + JSON.stringify(read));
  await onDisconnect(roomRef).set(null);
  await phone.close();
  console.log('left');
  process.exit(0);
} catch (e) {
  fail(e);
}
