// Drives the hosted service's own JavaScript client (@supabase/supabase-js, pinned by scripts/setup)
// against a localbase that js_client_test started with its fixture. Each check prints one JSON line
// {"check", "ok", "detail"}; the process ends with 0 only when every check passed.
//   LOCALBASE_URL, LOCALBASE_ANON_KEY, LOCALBASE_EMAIL, LOCALBASE_PASSWORD come from the test.
import { createRequire } from 'node:module';

const require = createRequire(process.env.JS_CLIENT_DIR + '/');
const { createClient } = require('@supabase/supabase-js');
const WebSocket = require('ws');

const url = process.env.LOCALBASE_URL;
const anonKey = process.env.LOCALBASE_ANON_KEY;
const email = process.env.LOCALBASE_EMAIL;
const password = process.env.LOCALBASE_PASSWORD;

let failures = 0;
function report(check, ok, detail) {
  if (!ok) failures += 1;
  console.log(JSON.stringify({ check, ok: Boolean(ok), detail: detail === undefined ? null : detail }));
}
async function check(name, body) {
  try {
    const detail = await body();
    report(name, true, detail);
  } catch (e) {
    report(name, false, String(e && e.stack ? e.stack : e));
  }
}
function expect(condition, what) {
  if (!condition) throw new Error(what);
}
function same(actual, expected, what) {
  const a = JSON.stringify(actual);
  const b = JSON.stringify(expected);
  if (a !== b) throw new Error(`${what}: ${a} instead of ${b}`);
}
function client() {
  return createClient(url, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket, params: { eventsPerSecond: 20 } },
  });
}
function waitFor(promise, ms, what) {
  return Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`timed out: ${what}`)), ms))]);
}
function subscribed(channel) {
  return new Promise((resolve, reject) =>
    channel.subscribe((status, error) => {
      if (status === 'SUBSCRIBED') resolve();
      else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') reject(new Error(`${status} ${error || ''}`));
    }),
  );
}

// With LOCALBASE_DEMO_ACCOUNTS ("a@…,b@…", password LOCALBASE_DEMO_PASSWORD) the server holds the
// demo school: two of its accounts, each signed in on a client of its own, broadcast to each other
// on a public topic, with the channels' default settings and with acknowledgements.
if (process.env.LOCALBASE_DEMO_ACCOUNTS) {
  const [first, second] = process.env.LOCALBASE_DEMO_ACCOUNTS.split(',');
  const demoPassword = process.env.LOCALBASE_DEMO_PASSWORD;
  const forms = [
    ['realtime: broadcast between two demo accounts with default settings', 'room-x', undefined],
    ['realtime: broadcast between two demo accounts with ack', 'room-x-ack', { config: { broadcast: { ack: true } } }],
  ];
  for (const [name, topic, options] of forms) {
    await check(name, async () => {
      const sending = client();
      const hearing = client();
      for (const [account, who] of [[sending, first], [hearing, second]]) {
        const { error } = await account.auth.signInWithPassword({ email: who, password: demoPassword });
        expect(!error, `${who}: ${JSON.stringify(error)}`);
      }
      const sender = sending.channel(topic, options);
      const receiver = hearing.channel(topic, options);
      let resolveMessage;
      const heard = new Promise((resolve) => (resolveMessage = resolve));
      receiver.on('broadcast', { event: 'salam' }, (message) => resolveMessage(message));
      await waitFor(Promise.all([subscribed(sender), subscribed(receiver)]), 10000, 'subscribe');
      const answer = await waitFor(sender.send({ type: 'broadcast', event: 'salam', payload: { from: first } }), 10000, 'send');
      same(answer, 'ok', 'sent');
      const message = await waitFor(heard, 10000, 'the broadcast');
      same([message.event, message.payload], ['salam', { from: first }], 'message');
      await sending.removeAllChannels();
      await hearing.removeAllChannels();
    });
  }
  process.exit(failures === 0 ? 0 : 1);
}

const db = client();
const other = client();

// ---- auth ---------------------------------------------------------------------------------------
let firstRefreshToken;
await check('auth: a wrong password is refused', async () => {
  const { data, error } = await db.auth.signInWithPassword({ email, password: password + 'x' });
  expect(error && error.status === 400 && !data.session, `refusal: ${JSON.stringify(error)}`);
  same(error.code, 'invalid_credentials', 'code');
});
await check('auth: sign-in gives a session and the user', async () => {
  const { data, error } = await db.auth.signInWithPassword({ email, password });
  expect(!error, JSON.stringify(error));
  same(data.user.email, email, 'user');
  expect(data.session.access_token && data.session.refresh_token, 'tokens');
  firstRefreshToken = data.session.refresh_token;
  const { data: got, error: userError } = await db.auth.getUser();
  expect(!userError && got.user.email === email, JSON.stringify(userError));
});
await check('auth: refresh rotates the refresh token', async () => {
  const { data, error } = await db.auth.refreshSession();
  expect(!error, JSON.stringify(error));
  expect(data.session.refresh_token !== firstRefreshToken, 'a new refresh token');
});
const signedInOther = await other.auth.signInWithPassword({ email, password });

// ---- reads --------------------------------------------------------------------------------------
await check('reads: embeds, order and filters', async () => {
  const { data, error } = await db
    .from('js_students')
    .select('full_name, class:js_classes(name)')
    .in('class_id', [1, 2])
    .ilike('full_name', '%a%')
    .order('full_name', { ascending: true });
  expect(!error, JSON.stringify(error));
  same(data, [
    { full_name: 'Ahmad', class: { name: '7A' } },
    { full_name: 'Aisyah', class: { name: '7A' } },
    { full_name: 'Fatimah', class: { name: '8A' } },
    { full_name: 'Hasan', class: { name: '8A' } },
  ], 'rows');
  const { data: either } = await db.from('js_students').select('nis').or('nis.eq.N1,score.gt.90').order('nis');
  same(either, [{ nis: 'N1' }, { nis: 'N5' }], 'or');
  const { data: classes } = await db.from('js_classes').select('name, js_students(nis)').order('id').order('nis', { referencedTable: 'js_students' });
  same(classes, [{ name: '7A', js_students: [{ nis: 'N1' }, { nis: 'N2' }] },
                 { name: '8A', js_students: [{ nis: 'N3' }, { nis: 'N4' }, { nis: 'N5' }] }], 'to-many embed');
});
await check('reads: ranges with an exact count', async () => {
  const { data, count, error } = await db.from('js_students').select('nis', { count: 'exact' }).order('nis').range(1, 2);
  expect(!error, JSON.stringify(error));
  same(count, 5, 'count');
  same(data, [{ nis: 'N2' }, { nis: 'N3' }], 'rows');
  const { count: headCount, data: none } = await db.from('js_students').select('*', { count: 'exact', head: true });
  same([headCount, none], [5, null], 'head');
});
await check('reads: single, maybeSingle and CSV', async () => {
  const { data: one } = await db.from('js_students').select('full_name').eq('nis', 'N1').single();
  same(one, { full_name: 'Ahmad' }, 'single');
  const { data: nothing, error } = await db.from('js_students').select('full_name').eq('nis', 'none').maybeSingle();
  same([nothing, error], [null, null], 'maybeSingle');
  const { data: csv, error: csvError } = await db.from('js_students').select('nis,full_name,score').in('nis', ['N1', 'N4']).order('nis').csv();
  expect(!csvError, JSON.stringify(csvError));
  same(csv, 'nis,full_name,score\nN1,Ahmad,80.50\nN4,"Umi Kulsum",', 'csv');
});

// ---- error codes ----------------------------------------------------------------------------------
await check('errors: missing row, table, column and function, bad arguments', async () => {
  const row = await db.from('js_students').select('nis').eq('nis', 'none').single();
  same([row.error && row.error.code, row.status], ['PGRST116', 406], 'missing row');
  const table = await db.from('js_nothing').select('*');
  same([table.error && table.error.code, table.status], ['PGRST205', 404], 'missing table');
  const column = await db.from('js_students').select('nickname');
  same([column.error && column.error.code, column.status], ['42703', 400], 'missing column');
  const fn = await db.rpc('js_nothing', { a: 1 });
  same([fn.error && fn.error.code, fn.status], ['PGRST202', 404], 'missing function');
  const args = await db.rpc('js_add', { a: 'zwei', b: 3 });
  same([args.error && args.error.code, args.status], ['22P02', 400], 'bad argument');
  const check = await db.from('js_students').insert({ full_name: 'X', nis: 'N1' });
  same([check.error && check.error.code, check.status], ['23505', 409], 'duplicate');
});

// ---- writes and procedures -------------------------------------------------------------------------
await check('writes: bulk insert, upsert, update, delete', async () => {
  const inserted = await db
    .from('js_students')
    .insert([{ full_name: 'Umar', nis: 'N6', class_id: 1 }, { full_name: 'Zaid', nis: 'N7', score: 70 }])
    .select('nis, class_id, score');
  expect(!inserted.error, JSON.stringify(inserted.error));
  same(inserted.data, [{ nis: 'N6', class_id: 1, score: null }, { nis: 'N7', class_id: null, score: 70 }], 'inserted');
  const upserted = await db.from('js_students').upsert([{ full_name: 'Zaid bin Haritsah', nis: 'N7' }], { onConflict: 'nis' }).select('full_name');
  same(upserted.data, [{ full_name: 'Zaid bin Haritsah' }], 'upserted');
  const updated = await db.from('js_students').update({ score: 88 }).eq('nis', 'N6').select('nis, score');
  same(updated.data, [{ nis: 'N6', score: 88 }], 'updated');
  const removed = await db.from('js_students').delete().in('nis', ['N6', 'N7']).select('nis');
  same(removed.data.map((r) => r.nis).sort(), ['N6', 'N7'], 'deleted');
  const unfiltered = await db.from('js_students').delete();
  same(unfiltered.error && unfiltered.error.code, '21000', 'delete without a filter');
});
await check('procedures: scalar and rows', async () => {
  const sum = await db.rpc('js_add', { a: 2, b: 3 });
  same(sum.data, 5, 'scalar');
  const rows = await db.rpc('js_students_of', { p_class: 1 }).select('nis').order('nis');
  same(rows.data, [{ nis: 'N1' }, { nis: 'N2' }], 'rows');
});

// ---- storage --------------------------------------------------------------------------------------
const files = db.storage.from('js-files');
await check('storage: multipart uploads, listing, download, signed links, removal', async () => {
  const blob = new Blob(['hello from a blob'], { type: 'text/plain' });
  const up = await files.upload('docs/2026/a.txt', blob, { cacheControl: '3600' });
  expect(!up.error, JSON.stringify(up.error));
  same([up.data.path, up.data.fullPath], ['docs/2026/a.txt', 'js-files/docs/2026/a.txt'], 'upload');
  const second = await files.upload('docs/2026/b.txt', new Blob(['bb'], { type: 'text/plain' }));
  expect(!second.error, JSON.stringify(second.error));
  const raw = await files.upload('docs/top.bin', Buffer.from([1, 2, 3]), { contentType: 'application/octet-stream' });
  expect(!raw.error, JSON.stringify(raw.error));
  const again = await files.upload('docs/2026/a.txt', blob);
  same(again.error && again.error.statusCode, '409', 'a second upload without upsert');

  const top = await files.list('docs');
  expect(!top.error, JSON.stringify(top.error));
  same(top.data.map((e) => [e.name, e.id === null]), [['2026', true], ['top.bin', false]], 'folder and file');
  const year = await files.list('docs/2026', { limit: 1, offset: 1, sortBy: { column: 'name', order: 'desc' } });
  same(year.data.map((e) => e.name), ['a.txt'], 'limit, offset and order');
  same(year.data[0].metadata.cacheControl, 'max-age=3600', 'cache control of the form field');
  same(year.data[0].metadata.mimetype, 'text/plain', 'type of the file part');
  const found = await files.list('docs/2026', { search: 'b' });
  same(found.data.map((e) => e.name), ['b.txt'], 'search');

  const down = await files.download('docs/2026/a.txt');
  same(await down.data.text(), 'hello from a blob', 'download');
  const signed = await files.createSignedUrl('docs/2026/a.txt', 60);
  const fetched = await fetch(signed.data.signedUrl);
  same([fetched.status, await fetched.text()], [200, 'hello from a blob'], 'signed link');

  const gone = await files.remove(['docs/2026/a.txt', 'docs/2026/b.txt', 'docs/none.txt']);
  same(gone.data.map((o) => o.name).sort(), ['docs/2026/a.txt', 'docs/2026/b.txt'], 'removed');
  const missing = await files.download('docs/2026/a.txt');
  expect(missing.error, 'the removed object is gone');
  const big = await files.upload('docs/big.bin', new Blob([new Uint8Array(70 * 1024)]));
  same(big.error && big.error.statusCode, '413', 'over the bucket limit');
  const anonymous = await client().storage.from('js-files').list('docs');
  same(anonymous.data, [], 'the anonymous key lists nothing');
});

// ---- realtime -------------------------------------------------------------------------------------
await check('realtime: postgres changes of a subscribed table', async () => {
  db.realtime.setAuth((await db.auth.getSession()).data.session.access_token);
  let resolveInsert;
  const arrived = new Promise((resolve) => (resolveInsert = resolve));
  const channel = db
    .channel('students-feed')
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'js_students' }, (payload) => resolveInsert(payload));
  await waitFor(subscribed(channel), 10000, 'subscribe');
  const { error } = await db.from('js_students').insert({ full_name: 'Bilal', nis: 'N9' });
  expect(!error, JSON.stringify(error));
  const payload = await waitFor(arrived, 10000, 'the change');
  same([payload.eventType, payload.new.full_name, payload.table], ['INSERT', 'Bilal', 'js_students'], 'change');
  // Left joined: the client closes its socket when its last channel goes.
});
await check('realtime: broadcast between clients, with ack', async () => {
  expect(!signedInOther.error, JSON.stringify(signedInOther.error));
  const sender = db.channel('room-1', { config: { broadcast: { self: false, ack: true } } });
  const receiver = other.channel('room-1', { config: { broadcast: { self: true } } });
  let resolveMessage;
  const heard = new Promise((resolve) => (resolveMessage = resolve));
  receiver.on('broadcast', { event: 'note' }, (message) => resolveMessage(message));
  await waitFor(Promise.all([subscribed(sender), subscribed(receiver)]), 10000, 'subscribe');
  const answer = await waitFor(sender.send({ type: 'broadcast', event: 'note', payload: { text: 'salam' } }), 10000, 'ack');
  same(answer, 'ok', 'acknowledged');
  const message = await waitFor(heard, 10000, 'the broadcast');
  same([message.event, message.payload], ['note', { text: 'salam' }], 'message');
});

// ---- sign-out -------------------------------------------------------------------------------------
await check('auth: sign-out ends the session', async () => {
  const before = (await db.auth.getSession()).data.session.refresh_token;
  const { error } = await db.auth.signOut();
  expect(!error, JSON.stringify(error));
  const third = client();
  const { error: refreshError } = await third.auth.refreshSession({ refresh_token: before });
  expect(refreshError && refreshError.status === 400, `refresh after sign-out: ${JSON.stringify(refreshError)}`);
});

await db.removeAllChannels();
await other.removeAllChannels();
process.exit(failures === 0 ? 0 : 1);
