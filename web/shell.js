// The page around the game. It checks that the browser draws WebGL2, turns
// the query string into the game's flags (?autoplay&seed=3&seconds=120 is
// --autoplay --seed 3 --seconds 120), keeps the game's data folder (/data:
// stored settings, cached bundles) in the browser's IndexedDB, and exposes
// what a run did as window.brightkeep (its report once it ends).
//
// Stored settings keep the promise they keep on disk: a write is kept once
// the game's flush returns. The game's files live in memory and IndexedDB is
// written asynchronously, so each flush first puts a copy of the settings
// files in localStorage (written at once, kept by the browser when the tab
// closes) and then copies the folder into IndexedDB; the copy is dropped
// once IndexedDB holds everything it held. At start-up a copy still there
// is newer than what IndexedDB holds and is put back first.
'use strict';
(function () {
  const state = (window.brightkeep = { ended: false, status: null, report: null, errors: [], log: [],
    loadStartMs: performance.timeOrigin ? 0 : performance.now(), firstBattleFrameMs: null, persisted: 0,
    noWebGL2: false });
  const statusBox = document.getElementById('status');
  function say(text, isError) {
    statusBox.textContent = text || '';
    statusBox.style.display = text ? '' : 'none';
    statusBox.className = isError ? 'error' : '';
  }

  const probe = document.createElement('canvas').getContext('webgl2');
  if (!probe) {
    state.noWebGL2 = true;
    say('Brightkeep needs WebGL2 to draw its battles, and this browser does not offer it ' +
        '(it may be switched off, or the graphics driver refused). ' +
        'Try a current browser with hardware acceleration turned on.', true);
    return;
  }

  const query = new URLSearchParams(location.search);
  const args = ['--data-dir', '/data', '--report', '/report.json'];
  for (const flag of ['autoplay', 'dev']) if (query.has(flag)) args.push('--' + flag);
  for (const key of ['seed', 'seconds', 'frames', 'scene']) if (query.get(key)) args.push('--' + key, query.get(key));

  const DATA = '/data';
  const PENDING = 'brightkeep.pendingSettings';
  const isSettingsFile = (name) => name.startsWith('settings.') && name !== 'settings.lock';
  let FS = null;

  function settingsFiles() {
    const files = {};
    for (const name of FS.readdir(DATA)) {
      if (!isSettingsFile(name)) continue;
      const path = DATA + '/' + name;
      if (!FS.isFile(FS.stat(path).mode)) continue;
      const bytes = FS.readFile(path);
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      files[name] = text;
    }
    return files;
  }
  function putBack(files) {
    for (const name of FS.readdir(DATA)) if (isSettingsFile(name) && !(name in files)) FS.unlink(DATA + '/' + name);
    for (const [name, text] of Object.entries(files)) {
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      FS.writeFile(DATA + '/' + name, bytes);
    }
  }

  // Called by the game after each sync of its files (engine/settings/SettingsFileOps.cpp).
  let generation = 0, syncing = false, again = false, failures = 0;
  function persistData() {
    if (!FS) return;
    generation += 1;
    try {
      localStorage.setItem(PENDING, JSON.stringify({ generation, files: settingsFiles() }));
    } catch (e) {
      state.errors.push('the settings copy could not be written to localStorage: ' + e);
    }
    if (syncing) { again = true; return; }
    syncing = true;
    const started = generation;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) {
        // A file the game removed while the copy was under way fails it
        // (a compaction folds journals away): the next copy sees the new
        // state. Only copies that keep failing are reported.
        failures += 1;
        if (failures === 3) {
          state.errors.push('IndexedDB refused the data folder: ' + err);
          console.error('brightkeep: IndexedDB refused the data folder:', err);
        }
        if (failures < 10) again = true;
      } else {
        failures = 0;
        state.persisted += 1;
        if (started === generation) localStorage.removeItem(PENDING);
      }
      if (again) { again = false; setTimeout(persistData, 0); }
    });
  }

  function mountData() {
    FS = Module.FS || window.FS;
    FS.mkdir(DATA);
    FS.mount(Module.IDBFS || window.IDBFS || FS.filesystems.IDBFS, {}, DATA);
    Module.addRunDependency('data');
    FS.syncfs(true, (err) => {
      if (err) {
        state.errors.push('the stored data could not be read from IndexedDB: ' + err);
        console.error('brightkeep: the stored data could not be read from IndexedDB:', err);
      }
      const pending = localStorage.getItem(PENDING);
      if (pending) {
        try { putBack(JSON.parse(pending).files); } catch (e) { state.errors.push('the settings copy is unreadable: ' + e); }
      }
      Module.removeRunDependency('data');
    });
  }

  function onGameEnded(code) {
    state.status = code;
    try {
      state.report = JSON.parse(FS.readFile('/report.json', { encoding: 'utf8' }));
    } catch (e) {
      state.errors.push('no report: ' + e);
    }
    persistData();
    if (state.frameTimes) state.frameSummary = state.frameTimes();
    state.ended = true;
    if (state.report) {
      say('Run finished: ' + state.report.wavesWon + ' waves won, ' + state.report.gold.earned + ' gold earned.');
    } else {
      say('The game stopped (status ' + code + ').', true);
    }
  }

  // The browser's own frame times while the game runs: what a player sees.
  function watchFrames() {
    const intervals = [];
    let last = performance.now();
    const tick = (now) => {
      intervals.push(now - last);
      last = now;
      if (!state.ended) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    state.frameTimes = () => {
      const sorted = intervals.slice(1).sort((a, b) => a - b);
      const at = (q) => sorted.length ? +sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(2) : 0;
      const mean = sorted.length ? +(sorted.reduce((a, b) => a + b, 0) / sorted.length).toFixed(2) : 0;
      return { frames: sorted.length, meanMs: mean, medianMs: at(0.5), p95Ms: at(0.95) };
    };
  }

  function logLine(text, isError) {
    if (state.log.length < 500) state.log.push(text);
    (isError ? console.error : console.log)(text);
  }

  window.Module = {
    canvas: document.getElementById('canvas'),
    arguments: args,
    preRun: [mountData],
    print: (text) => logLine(text, false),
    printErr: (text) => logLine(text, true),
    setStatus: (text) => { if (!state.firstFrameMs) say(text ? 'Loading Brightkeep… ' + text : ''); },
    monitorRunDependencies: () => {},
    persistData,
    onGameEnded,
    onFirstFrame: () => { state.firstFrameMs = performance.now(); say(''); watchFrames(); },
    onFirstBattleFrame: () => { state.firstBattleFrameMs = performance.now(); },
    onAbort: (what) => { state.errors.push('aborted: ' + what); say('The game stopped: ' + what, true); state.ended = true; },
  };
  addEventListener('pagehide', persistData);
  addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') persistData(); });

  const script = document.createElement('script');
  script.src = 'brightkeep.js';
  script.onerror = () => say('brightkeep.js could not be loaded.', true);
  document.body.appendChild(script);
})();
