// A second player in its own process: joins the room given on the command
// line, arms onDisconnect().set(null) and waits to be killed.
import { ref, set, onDisconnect } from 'firebase/database';
import { connectApp } from './harness.mjs';

const [port, room] = process.argv.slice(2);
const b = await connectApp(Number(port));
await set(ref(b.db, room), { EncString: 'ENV(n2)' });
await onDisconnect(ref(b.db, room)).set(null);
console.log('READY');
setInterval(() => {}, 1000);
