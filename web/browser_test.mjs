// The browser test: Debian's Chromium, headless on its software WebGL2
// (SwiftShader), plays the page served from 127.0.0.1 and is checked as the
// headless end-to-end run is. Driven over Chromium's DevTools protocol with
// nothing but Node (run with --experimental-websocket).
//
//   node --experimental-websocket web/browser_test.mjs URL OUT_DIR
//
// 1. A fresh profile opens URL?autoplay&seed=3&seconds=120 and waits for the
//    report the page writes when the run ends: a wave won, merges, gold
//    earned and stored, no error. A screenshot shows both sides' colours.
// 2. The tab is closed and a new one opens a short run: the progress of the
//    first (the tutorial passed, the gold) was kept.
// 3. A browser without WebGL2 gets the page's message, not a blank canvas.
// Figures (load to first battle frame, game seconds per wall second, frame
// times) are printed and written to OUT_DIR/figures.json.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [url, outDir] = process.argv.slice(2);
if (!url || !outDir) {
  console.error('usage: browser_test.mjs URL OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); return ok; };

// ---- the browser ------------------------------------------------------------------
async function launch(extraFlags = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brightkeep-chromium-'));
  const flags = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
    '--no-first-run', '--no-default-browser-check', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-quic', '--disable-extensions', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
    // A tab in the background still gets its frames: nothing here is on screen.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
    '--window-size=720,1280', `--user-data-dir=${profile}`, '--remote-debugging-port=0', ...extraFlags];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const child = spawn('chromium', [...flags, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  const endpoint = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('chromium did not start:\n' + log)), 30000);
    child.stderr.on('data', (d) => {
      log += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(log);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on('exit', (code) => reject(new Error(`chromium exited (${code}):\n${log}`)));
  });
  const port = new URL(endpoint).port;
  return {
    port,
    async close() {
      child.kill('SIGTERM');
      await new Promise((r) => { child.once('exit', r); setTimeout(r, 5000); });
      // Chromium's helpers may still be writing into the profile a moment after it exits.
      try {
        fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch (e) {
        console.log(`(the profile ${profile} is left behind: ${e.message})`);
      }
    },
  };
}

async function connect(wsUrl) {
  const ws = new WebSocket(wsUrl);
  await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = () => reject(new Error('no DevTools connection')); });
  let next = 0;
  const waiting = new Map();
  const consoleLines = [];
  ws.onmessage = (event) => {
    const msg = JSON.parse(event.data);
    if (msg.id && waiting.has(msg.id)) {
      const { resolve, reject } = waiting.get(msg.id);
      waiting.delete(msg.id);
      msg.error ? reject(new Error(msg.error.message)) : resolve(msg.result);
    } else if (msg.method === 'Runtime.exceptionThrown') {
      consoleLines.push('exception: ' + JSON.stringify(msg.params.exceptionDetails).slice(0, 400));
    }
  };
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = ++next;
    waiting.set(id, { resolve, reject });
    ws.send(JSON.stringify({ id, method, params }));
  });
  return { send, consoleLines, close: () => ws.close() };
}

async function openTab(browser, pageUrl) {
  const res = await fetch(`http://127.0.0.1:${browser.port}/json/new?about:blank`, { method: 'PUT' });
  const target = await res.json();
  const page = await connect(target.webSocketDebuggerUrl);
  await page.send('Runtime.enable');
  await page.send('Page.enable');
  await page.send('Page.navigate', { url: pageUrl });
  page.targetId = target.id;
  page.closeTab = async () => { page.close(); await fetch(`http://127.0.0.1:${browser.port}/json/close/${target.id}`); };
  return page;
}

async function evaluate(page, expression) {
  const r = await page.send('Runtime.evaluate', { expression, returnByValue: true });
  if (r.exceptionDetails) throw new Error('in the page: ' + JSON.stringify(r.exceptionDetails).slice(0, 300));
  return r.result.value;
}

// Waits for the page's run to end; returns window.brightkeep.
async function waitForEnd(page, seconds) {
  const deadline = Date.now() + seconds * 1000;
  while (Date.now() < deadline) {
    const state = await evaluate(page, 'window.brightkeep ? JSON.stringify(window.brightkeep) : null').catch(() => null);
    if (state) {
      const s = JSON.parse(state);
      if (s.ended || s.noWebGL2) return s;
    }
    await new Promise((r) => setTimeout(r, 500));
  }
  const last = await evaluate(page, 'JSON.stringify(window.brightkeep || null)').catch((e) => String(e));
  throw new Error(`the page did not finish in ${seconds} s; its state: ${String(last).slice(0, 3000)}`);
}

// ---- pictures ------------------------------------------------------------------------
// A minimal PNG reader for Chromium's screenshots (8-bit RGB or RGBA, not interlaced).
function decodePng(buffer) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString('ascii', pos + 4, pos + 8);
    const data = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('unexpected PNG layout');
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error('unexpected PNG colour type ' + data[9]);
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 4 + k] = row[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? row[x * channels + 3] : 255;
    }
    row.copy(prev);
  }
  return { width, height, rgba: out };
}

// Strongly blue or red pixels, as the native screenshot tests count them.
const isBlue = (r, g, b) => b > 150 && b > 2.2 * r && b > 1.5 * g;
const isRed = (r, g, b) => r > 150 && r > 2.2 * g && r > 2.2 * b;

async function screenshot(page, file) {
  const shot = await page.send('Page.captureScreenshot', { format: 'png' });
  const png = Buffer.from(shot.data, 'base64');
  fs.writeFileSync(file, png);
  const { width, height, rgba } = decodePng(png);
  let blue = 0, red = 0, blueRows = 0, redRows = 0;
  const colours = new Set();
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4, r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
      colours.add((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
      if (isBlue(r, g, b)) { ++blue; blueRows += y; }
      if (isRed(r, g, b)) { ++red; redRows += y; }
    }
  return { width, height, blue, red, colours: colours.size,
    blueRow: blue ? blueRows / blue : 0, redRow: red ? redRows / red : 0 };
}

const gold = (stored) => (BigInt.asUintN(32, BigInt(stored.Gold_lowBits ?? 0)) |
  (BigInt.asUintN(32, BigInt(stored.Gold_highBits ?? 0)) << 32n));

// ---- the cases -------------------------------------------------------------------------
const figures = {};
const browser = await launch();
try {
  // 1. A whole autoplayed run from a fresh profile.
  const started = Date.now();
  const page = await openTab(browser, url + '?autoplay&seed=3&seconds=120');
  // The battle on screen: pictures every half second from the first battle
  // frame until the run ends (its window then closes); the one showing most
  // of both sides is kept.
  let shot = null;
  for (const deadline = Date.now() + 600000; Date.now() < deadline;) {
    const s = JSON.parse((await evaluate(page, 'JSON.stringify(window.brightkeep || {})').catch(() => null)) || '{}');
    if (s.ended) break;
    if (s.firstBattleFrameMs == null) { await new Promise((r) => setTimeout(r, 100)); continue; }
    const picture = await screenshot(page, path.join(outDir, 'battle-latest.png'));
    const still = JSON.parse((await evaluate(page, 'JSON.stringify({ended: window.brightkeep.ended})')) || '{}');
    if (!still.ended && (!shot || Math.min(picture.blue, picture.red) > Math.min(shot.blue, shot.red))) {
      shot = picture;
      fs.copyFileSync(path.join(outDir, 'battle-latest.png'), path.join(outDir, 'battle.png'));
    }
    await new Promise((r) => setTimeout(r, 500));
  }
  const s = await waitForEnd(page, 600);
  const wall = (Date.now() - started) / 1000;
  const r = s.report;
  check(r && s.status === 0, `the run ended with its report (status ${s.status}; page errors: ${JSON.stringify(s.errors)})`);
  if (!r) throw new Error('no report; the page logged:\n' + s.log.slice(-40).join('\n'));
  fs.writeFileSync(path.join(outDir, 'report.json'), JSON.stringify(r, null, 2));
  check(r.errorsLogged === 0, `no error logged (errorsLogged ${r.errorsLogged})`);
  // --seconds counts the tutorial's frozen frames too, as in every mode: a sixtieth of a second each.
  check(r.frames / 60 >= 119.9 && r.gameSeconds <= 120.01,
        `it played 120 seconds (${r.frames} frames, ${r.gameSeconds} of them in game time)`);
  check(r.wavesWon >= 1, `a wave was won (${r.wavesWon})`);
  check(r.merges.player > 0, `the autoplayer merged warriors (${r.merges.player})`);
  check(r.gold.earned > 0, `gold was earned (${r.gold.earned})`);
  check(gold(r.storedSettings) === BigInt(r.gold.earned - r.gold.spent),
    `the gold is stored (${gold(r.storedSettings)} = ${r.gold.earned} earned - ${r.gold.spent} spent)`);
  check(r.spawned.opponent > 0 && r.spawned.player.tap > 0, 'both sides spawned units');
  check(s.errors.length === 0, `the page met no storage error (${JSON.stringify(s.errors)})`);
  check(shot !== null, 'a screenshot was taken during the battle');
  if (!shot) throw new Error('no screenshot');
  check(shot.colours > 200, `the frame is drawn (${shot.colours} colours)`);
  check(shot.blue > 2000 && shot.red > 2000, `both sides' colours are on screen (blue ${shot.blue}, red ${shot.red} pixels)`);
  check(shot.blueRow > shot.redRow, 'the player\'s blue is nearer the bottom than the opponent\'s red');
  Object.assign(figures, {
    gameSecondsPerWallSecond: r.simulatedSecondsPerWallSecond,
    loadToFirstBattleFrameMs: s.firstBattleFrameMs != null ? Math.round(s.firstBattleFrameMs) : null,
    loadToFirstFrameMs: s.firstFrameMs != null ? Math.round(s.firstFrameMs) : null,
    frameUpdateMs: r.frameUpdateMs, caseWallSeconds: wall,
  });
  await page.closeTab();

  // 2. The tab is closed; a new one finds the progress kept.
  const again = await openTab(browser, url + '?autoplay&seed=4&seconds=6');
  const s2 = await waitForEnd(again, 300);
  const r2 = s2.report;
  check(r2 && s2.status === 0 && r2.errorsLogged === 0, 'the second run ended cleanly');
  if (r2) {
    check(r2.storedSettings.TutorialPassed === 1 && !r2.scenes.includes('Tutorial'),
      `the passed tutorial was kept: the run opened ${JSON.stringify(r2.scenes)}`);
    const expected = gold(r.storedSettings) + BigInt(r2.gold.earned - r2.gold.spent);
    check(gold(r2.storedSettings) === expected,
      `the gold was kept (${gold(r2.storedSettings)} = ${gold(r.storedSettings)} kept + ${r2.gold.earned} - ${r2.gold.spent})`);
  }
  await again.closeTab();
} finally {
  await browser.close();
}

// 3. No WebGL2: the page says so.
const plain = await launch(['--disable-webgl2']);
try {
  const page = await openTab(plain, url);
  const s = await waitForEnd(page, 60);
  const text = await evaluate(page, 'document.getElementById("status").textContent');
  check(s.noWebGL2 && /WebGL2/.test(text), `without WebGL2 the page says so ("${text.slice(0, 60)}…")`);
  await page.closeTab();
} finally {
  await plain.close();
}

fs.writeFileSync(path.join(outDir, 'figures.json'), JSON.stringify(figures, null, 2));
console.log('figures: ' + JSON.stringify(figures));
if (failures.length) {
  console.error(`browser test: ${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('browser test: passed');
