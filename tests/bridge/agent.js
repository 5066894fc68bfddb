// Outside clients for the bridge tests. The Windows test program connects to this agent and
// asks it, one line at a time, to act as an HTTP or WebSocket peer of the bridge from the
// Linux side: raw bytes over TCP, curl, or a headless browser on the CRM test page.
//   node agent.js <port-file>    (writes the port it listens on to <port-file>)
// Request: "<op> key=value ..."; reply: "ok key=value ..." or "err msg=<base64>". Byte
// strings travel as base64.
'use strict';

const net = require('net');
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const b64 = (buf) => Buffer.from(buf).toString('base64');
const unb64 = (s) => Buffer.from(s || '', 'base64');

function parseLine(line) {
  const words = line.trim().split(/ +/);
  const args = { op: words[0] };
  for (const w of words.slice(1)) {
    const eq = w.indexOf('=');
    if (eq > 0) args[w.slice(0, eq)] = w.slice(eq + 1);
  }
  return args;
}

function reply(fields) {
  return 'ok' + Object.entries(fields).map(([k, v]) => ` ${k}=${v}`).join('') + '\n';
}

function connect(port) {
  return new Promise((resolve) => {
    const sock = net.connect({ port: +port, host: '127.0.0.1' });
    sock.once('connect', () => resolve(sock));
    sock.once('error', () => resolve(null));
  });
}

// True when data holds a whole HTTP reply: its header block and Content-Length body.
function replyComplete(data) {
  const end = data.indexOf('\r\n\r\n');
  if (end < 0) return false;
  const m = /\r\ncontent-length: *(\d+)/i.exec(data.subarray(0, end).toString('latin1'));
  return data.length >= end + 4 + (m ? +m[1] : 0);
}

// Sends bytes (optionally in two parts with a pause between) and collects the answer
// until the connection ends or the wait ends. As a browser does, the client closes its end
// once it has a whole reply; closed tells whether the bridge's end closed too.
async function opRaw(a) {
  const started = Date.now();
  const sock = await connect(a.port);
  if (!sock) return reply({ connected: 0 });
  const chunks = [];
  let closed = false, reset = false;
  sock.on('data', (d) => {
    chunks.push(d);
    if (replyComplete(Buffer.concat(chunks))) sock.end();
  });
  sock.on('error', (e) => { if (e.code === 'ECONNRESET') reset = true; });
  const done = new Promise((r) => sock.on('close', () => { closed = true; r(); }));
  const data = unb64(a.data);
  const split = +(a.split || 0);
  try {
    if (split > 0 && split < data.length) {
      sock.write(data.subarray(0, split));
      await sleep(+(a.delay || 0));
      if (!closed) sock.write(data.subarray(split));
    } else if (data.length) {
      sock.write(data);
    }
    if (a.halfclose === '1') sock.end();
  } catch (e) { /* the bridge may close first */ }
  await Promise.race([done, sleep(+(a.wait || 3000))]);
  const ms = Date.now() - started;
  sock.destroy();
  return reply({ connected: 1, data: b64(Buffer.concat(chunks)), closed: closed ? 1 : 0,
                 reset: reset ? 1 : 0, ms });
}

function opCurl(a) {
  const args = unb64(a.args).toString('utf8').split('\n');
  return new Promise((resolve) => {
    const out = [], err = [];
    const child = spawn('curl', args);
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => err.push(d));
    child.on('close', (code) => resolve(reply({ code, out: b64(Buffer.concat(out)), err: b64(Buffer.concat(err)) })));
    child.on('error', () => resolve(reply({ code: 127, out: '', err: b64('curl missing') })));
  });
}

// WebSocket peers, raw: the test writes the upgrade request and frames itself.
const sockets = new Map();

function wsFrames(c) {
  for (;;) {
    const buf = c.buf;
    if (buf.length < 2) return;
    let len = buf[1] & 127, head = 2;
    if (len === 126) { if (buf.length < 4) return; len = buf.readUInt16BE(2); head = 4; }
    else if (len === 127) { if (buf.length < 10) return; len = Number(buf.readBigUInt64BE(2)); head = 10; }
    if (buf[1] & 128) head += 4;
    if (buf.length < head + len) return;
    c.frames.push({ fin: buf[0] >> 7, op: buf[0] & 15, data: buf.subarray(head, head + len) });
    c.buf = buf.subarray(head + len);
  }
}

function wsNotify(c) {
  const w = c.waiters; c.waiters = [];
  for (const f of w) f();
}

function wsWait(c, cond, ms) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    const check = () => {
      if (cond()) { clearTimeout(timer); resolve(true); } else c.waiters.push(check);
    };
    check();
  });
}

async function opWsOpen(a) {
  const sock = await connect(a.port);
  if (!sock) return reply({ connected: 0 });
  const c = { sock, buf: Buffer.alloc(0), head: null, frames: [], closed: false, waiters: [], bytes: 0 };
  sockets.set(a.id, c);
  sock.on('data', (d) => {
    c.bytes += d.length;
    c.buf = Buffer.concat([c.buf, d]);
    if (c.head === null) {
      const end = c.buf.indexOf('\r\n\r\n');
      if (end < 0) return;
      c.head = c.buf.subarray(0, end + 4);
      c.buf = c.buf.subarray(end + 4);
    }
    wsFrames(c);
    wsNotify(c);
  });
  sock.on('error', () => {});
  sock.on('close', () => { c.closed = true; wsNotify(c); });
  sock.write(unb64(a.data));
  await wsWait(c, () => c.head !== null || c.closed, +(a.wait || 3000));
  return reply({ connected: 1, head: b64(c.head || c.buf), closed: c.closed && c.head === null ? 1 : 0 });
}

async function opWs(a) {
  const c = sockets.get(a.id);
  if (!c) throw new Error('no socket ' + a.id);
  const wait = +(a.wait || 3000);
  switch (a.op) {
    case 'wssend':
      if (!c.closed) c.sock.write(unb64(a.data));
      return reply({});
    case 'wsrecv': {
      await wsWait(c, () => c.frames.length > 0 || c.closed, wait);
      if (c.frames.length) {
        const f = c.frames.shift();
        return reply({ op: f.op, fin: f.fin, data: b64(f.data) });
      }
      return reply(c.closed ? { closed: 1 } : { timeout: 1 });
    }
    case 'wsclosed': {
      // Waits for the end of the connection (taking the frames that came before it).
      await wsWait(c, () => c.closed, wait);
      const frames = c.frames.length;
      c.frames = [];
      return reply({ closed: c.closed ? 1 : 0, frames });
    }
    case 'wsdrain': {
      // Waits until at least n frames have come (or the end, or the wait), then takes them.
      const n = +(a.n || 1);
      await wsWait(c, () => c.frames.length >= n || c.closed, wait);
      const frames = c.frames;
      c.frames = [];
      const last = frames.length ? b64(frames[frames.length - 1].data) : '';
      return reply({ frames: frames.length, closed: c.closed ? 1 : 0, last });
    }
    case 'wspause':
      c.sock.pause();
      return reply({});
    case 'wsresume':
      c.sock.resume();
      return reply({});
    case 'wsend':
      c.sock.end();
      return reply({});
    case 'wsdestroy':
      c.sock.destroy();
      sockets.delete(a.id);
      return reply({});
  }
  throw new Error('unknown op ' + a.op);
}

// Holders: connections that send nothing (idle) or one byte every 100 ms (slow), each
// opened again gap ms after the bridge closes it, until released; hold waits up to wait ms
// for every one to connect. The lifetime of each holder's first connection, from its
// connect to the bridge's close, is kept.
const holders = new Map();

function holdOne(h, kind, index) {
  if (h.released) return;
  const sock = net.connect({ port: +h.port, host: '127.0.0.1' });
  h.socks.add(sock);
  let started = 0, timer = null;
  sock.on('connect', () => {
    started = Date.now();
    if (!(index in h.first)) { h.first[index] = -1; h.connected++; }
    if (kind === 'slow') timer = setInterval(() => sock.write('G'), 100);
  });
  sock.on('data', () => {});
  sock.on('error', () => {});
  sock.on('close', () => {
    clearInterval(timer);
    h.socks.delete(sock);
    if (h.released) return;
    if (started && h.first[index] === -1) h.first[index] = Date.now() - started;
    wsNotify(h);
    setTimeout(() => holdOne(h, kind, index), h.gap);
  });
}

async function opHold(a) {
  const idle = +(a.idle || 0), total = idle + +(a.slow || 0);
  const h = { port: a.port, gap: +(a.gap || 100), socks: new Set(), connected: 0, released: false,
              first: {}, idle, total, waiters: [] };
  holders.set(a.id, h);
  for (let i = 0; i < total; i++) holdOne(h, i < idle ? 'idle' : 'slow', i);
  const deadline = Date.now() + +(a.wait || 5000);
  while (h.connected < total && Date.now() < deadline) await sleep(5);
  return reply({ connected: h.connected });  // how many connected at least once
}

// Waits until the first connection of every holder (or of n of them) has been closed by the
// bridge, then reports those lifetimes in ms, comma-separated, the idle ones and the slow ones.
async function opHoldWait(a) {
  const h = holders.get(a.id);
  if (!h) throw new Error('no holder ' + a.id);
  const done = () => Object.values(h.first).filter((ms) => ms >= 0).length >= +(a.n || h.total);
  await wsWait(h, done, +(a.wait || 5000));
  const list = (from, to) => Object.keys(h.first).filter((i) => i >= from && i < to && h.first[i] >= 0)
    .map((i) => h.first[i]).join(',') || '-';
  return reply({ idle: list(0, h.idle), slow: list(h.idle, h.total) });
}

function opRelease(a) {
  const h = holders.get(a.id);
  if (h) {
    h.released = true;
    for (const s of h.socks) s.destroy();
    holders.delete(a.id);
  }
  return reply({});
}

// TCP connections in TIME-WAIT on the host whose local port is the given one.
function opTimeWait(a) {
  return new Promise((resolve) => {
    const out = [];
    const child = spawn('ss', ['-Htan', 'state', 'time-wait']);
    child.stdout.on('data', (d) => out.push(d));
    child.on('close', () => {
      const lines = Buffer.concat(out).toString('utf8').split('\n').filter((l) => l.trim());
      // Columns: Recv-Q Send-Q Local:Port Peer:Port (the state is left out when filtered).
      const local = lines.filter((l) => {
        const cols = l.trim().split(/\s+/);
        return cols.length >= 3 && cols[2].endsWith(':' + a.port);
      });
      resolve(reply({ total: lines.length, local: local.length }));
    });
    child.on('error', () => resolve('err msg=' + b64('ss missing') + '\n'));
  });
}

// TCP connections on the host whose local port is the given one, by state: lingering counts
// those a close by that side leaves behind (fin-wait-1, fin-wait-2, closing, time-wait),
// open those still established.
function opPortStates(a) {
  return new Promise((resolve) => {
    const out = [];
    const child = spawn('ss', ['-Htan']);
    child.stdout.on('data', (d) => out.push(d));
    child.on('close', () => {
      const lingering = ['FIN-WAIT-1', 'FIN-WAIT-2', 'CLOSING', 'TIME-WAIT'];
      let linger = 0, open = 0;
      const seen = [];
      for (const l of Buffer.concat(out).toString('utf8').split('\n')) {
        // Columns: State Recv-Q Send-Q Local:Port Peer:Port
        const cols = l.trim().split(/\s+/);
        if (cols.length < 5 || !cols[3].endsWith(':' + a.port)) continue;
        if (lingering.includes(cols[0])) { linger++; seen.push(cols[0] + ' ' + cols[4]); }
        if (cols[0] === 'ESTAB') open++;
      }
      resolve(reply({ lingering: linger, open, seen: b64(seen.join('\n')) }));
    });
    child.on('error', () => resolve('err msg=' + b64('ss missing') + '\n'));
  });
}

async function opBrowser(a) {
  const { runBrowser } = require(path.join(__dirname, 'browser.js'));
  const result = await runBrowser(a);
  return reply({ result: b64(JSON.stringify(result)) });
}

// One browser kept across requests, with its pages by id, for tests that drive a CRM page a
// step at a time: pageopen id= url=<b64>; pageeval id= js=<b64> (an expression, awaited
// when it is a promise; a string comes back as it is, anything else as JSON); pageclick id=
// selector=<b64> and pagefill id= selector=<b64> text=<b64> (a user's click and typing, with
// the browser's own input events); pagegrant id= permission=<b64> (grants the page's origin
// a permission by the DevTools protocol, as a user's Allow in the browser's prompt does);
// pageclose id=.
let browser = null;
const pages = new Map();
const grants = [];

async function opPage(a) {
  if (a.op === 'pageopen') {
    if (!browser) browser = await require(path.join(__dirname, 'browser.js')).launch();
    const page = await browser.newPage();
    await page.goto(unb64(a.url).toString('utf8'));
    pages.set(a.id, page);
    return reply({});
  }
  const page = pages.get(a.id);
  if (!page) throw new Error('no page ' + a.id);
  if (a.op === 'pageeval') {
    const value = await page.evaluate(unb64(a.js).toString('utf8'));
    return reply({ value: b64(typeof value === 'string' ? value : JSON.stringify(value ?? null)) });
  }
  if (a.op === 'pageclick') {
    await page.click(unb64(a.selector).toString('utf8'));
    return reply({});
  }
  if (a.op === 'pagefill') {
    await page.fill(unb64(a.selector).toString('utf8'), unb64(a.text).toString('utf8'));
    return reply({});
  }
  if (a.op === 'pagegrant') {
    // The browser drops what a DevTools session granted when the session ends: it is kept
    // for the browser's life.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Browser.setPermission', { permission: { name: unb64(a.permission).toString('utf8') },
                                              setting: 'granted', origin: new URL(page.url()).origin });
    grants.push(cdp);
    return reply({});
  }
  if (a.op === 'pageclose') {
    pages.delete(a.id);
    await page.close();
    return reply({});
  }
  throw new Error('unknown op ' + a.op);
}

async function browserEnd() {
  pages.clear();
  grants.length = 0;
  if (browser) {
    const b = browser;
    browser = null;
    await b.closeAll().catch(() => {});
  }
}

async function handle(line) {
  const a = parseLine(line);
  try {
    if (a.op === 'raw') return await opRaw(a);
    if (a.op === 'curl') return await opCurl(a);
    if (a.op === 'wsopen') return await opWsOpen(a);
    if (a.op.startsWith('ws')) return await opWs(a);
    if (a.op === 'browser') return await opBrowser(a);
    if (a.op.startsWith('page')) return await opPage(a);
    if (a.op === 'hold') return await opHold(a);
    if (a.op === 'holdwait') return await opHoldWait(a);
    if (a.op === 'release') return opRelease(a);
    if (a.op === 'timewait') return await opTimeWait(a);
    if (a.op === 'portstates') return await opPortStates(a);
    throw new Error('unknown op ' + a.op);
  } catch (e) {
    return 'err msg=' + b64(String(e && e.stack || e)) + '\n';
  }
}

const server = net.createServer((conn) => {
  let pending = '';
  let queue = Promise.resolve();
  conn.on('data', (d) => {
    pending += d.toString('latin1');
    let nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
      const line = pending.slice(0, nl);
      pending = pending.slice(nl + 1);
      queue = queue.then(async () => { conn.write(await handle(line)); });
    }
  });
  conn.on('error', () => {});
  conn.on('close', () => {
    for (const c of sockets.values()) c.sock.destroy();
    sockets.clear();
    for (const id of [...holders.keys()]) opRelease({ id });
    browserEnd();
  });
});
// with-clients.sh ends the agent with SIGTERM, which may come while a browser is open or
// closing: it goes first, then the agent, within 5 s whatever the browser does.
process.on('SIGTERM', () => {
  const exit = () => process.exit(0);
  setTimeout(exit, 5000).unref();
  browserEnd().then(exit, exit);
});
server.listen(0, '127.0.0.1', () => {
  fs.writeFileSync(process.argv[2] + '.tmp', String(server.address().port));
  fs.renameSync(process.argv[2] + '.tmp', process.argv[2]);
});
