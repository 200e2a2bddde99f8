// The browser build's figures: the page's download size, the time from loading the page to its
// first drawn frame, the frame time on the largest level in headless chromium (SwiftShader),
// and the WebAssembly runner's game seconds per wall second beside the native runner's.
//   node web/bench/page-figures.mjs --site DIR --native RUNNER --wasm RUNNER.js
//        [--loads N] [--repetitions N] [--only size,first-frame,frame-time,runner]
// Prints a Markdown table (the one in docs/web.md) and the raw figures above it.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { launch, phone, serve, waitFor } from '../tests/harness.mjs';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, word, i, all) => {
  if (word.startsWith('--')) pairs.push([word.slice(2), all[i + 1]]);
  return pairs;
}, []));
const only = new Set((args.only || 'size,first-frame,frame-time,runner').split(','));
const loads = Number(args.loads || 5);
const repetitions = Number(args.repetitions || 3);
// The largest level (the page plays it first with ?levels=...).
const kLargestLevel = 'TwinPeaks';

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] : NaN;
};
const rows = [];

function files(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(folder, entry.name);
    return entry.isDirectory() ? files(file) : [file];
  });
}

if (only.has('size')) {
  let raw = 0, gzipped = 0;
  for (const file of files(args.site)) {
    const bytes = fs.readFileSync(file);
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gzipped += packed;
    console.log(`size: ${path.relative(args.site, file)} ${bytes.length} bytes, ${packed} gzipped`);
  }
  const mb = (n) => `${(n / 1e6).toFixed(2)} MB`;
  rows.push(['download size of the page (gzip -9 of each file)', `${mb(gzipped)} (raw ${mb(raw)})`, '< 3 MB', gzipped < 3e6]);
}

// Records, in every page, the moment (ms since navigation start) the game reports its first frame.
// Also when the program's main has returned (runnerTest's state turns ready), for the split.
const firstFrameProbe = () => {
  const look = () => {
    const test = window.runnerTest;
    const state = test && test.state();
    if (state && state.ready && window.mainDoneAt === undefined) window.mainDoneAt = performance.now();
    if (state && (state.firstFrameDrawn === true || state.frame > 0)) {
      window.firstFrameAt = performance.now();
      return;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
};

// Times every animation frame callback of the page (the game's frame is one) and the gaps
// between frames.
const frameTimer = () => {
  window.frameWork = [];
  window.frameStarts = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    const start = performance.now();
    callback(time);
    window.frameWork.push(performance.now() - start);
    window.frameStarts.push(start);
  });
};

if (only.has('first-frame') || only.has('frame-time')) {
  const root = args.site;
  const server = await serve(root);
  const browser = await launch();
  try {
    if (only.has('first-frame')) {
      const times = [];
      for (let i = 0; i < loads; ++i) {
        const context = await browser.newContext(phone);
        await context.addInitScript(firstFrameProbe);
        const page = await context.newPage();
        await page.goto(server.url);
        const seen = await waitFor(page, () => window.firstFrameAt, (v) => typeof v === 'number', 30);
        times.push(seen.ok ? seen.value : NaN);
        const split = await page.evaluate(() => ({
          downloaded: Math.max(...performance.getEntriesByType('resource').map((r) => r.responseEnd)),
          main: window.mainDoneAt,
        }));
        console.log(`first frame, load ${i + 1}: files downloaded at ${split.downloaded.toFixed(0)} ms, ` +
          `main returned at ${split.main === undefined ? '?' : split.main.toFixed(0)} ms, first frame at ${times[i].toFixed(0)} ms`);
        await context.close();
      }
      console.log(`first frame (ms after navigation start, fresh context each): ${times.map((t) => t.toFixed(0)).join(', ')}`);
      rows.push([`page load to first drawn frame, localhost (median of ${loads} fresh loads)`,
        `${median(times).toFixed(0)} ms`, '< 1 s', median(times) < 1000]);
    }
    for (const scale of only.has('frame-time') ? [phone.deviceScaleFactor, 1] : []) {
      const context = await browser.newContext({ ...phone, deviceScaleFactor: scale });
      await context.addInitScript(frameTimer);
      const page = await context.newPage();
      await page.goto(`${server.url}?levels=Levels/${kLargestLevel}.json`);
      await waitFor(page, () => window.runnerTest && window.runnerTest.state().frame, (f) => f > 0, 30);
      const level = await page.evaluate(() => window.runnerTest.events().find((e) => e.event === 'level_load'));
      // The menu's first seconds draw the whole level with the character standing; then the run.
      const cdp = await context.newCDPSession(page);
      const thumb = [{ x: 195, y: 660, id: 1, radiusX: 8, radiusY: 8, force: 1 }];
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: thumb });
      await new Promise((resolve) => setTimeout(resolve, 200));
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.evaluate(() => { window.frameWork.length = 0; window.frameStarts.length = 0; });
      await new Promise((resolve) => setTimeout(resolve, 8000));
      const { work, starts } = await page.evaluate(() => ({ work: window.frameWork, starts: window.frameStarts }));
      const gaps = starts.slice(1).map((t, i) => t - starts[i]);
      console.log(`frame time on ${level ? level.name : '?'} at DPR ${scale}: ${work.length} frames in 8 s; ` +
        `frame interval median ${median(gaps).toFixed(2)} ms, 95th percentile ${percentile(gaps, 0.95).toFixed(2)} ms; ` +
        `the frame callback's own time median ${median(work).toFixed(2)} ms, 95th percentile ${percentile(work, 0.95).toFixed(2)} ms`);
      if (!level || !level.name.includes(kLargestLevel))
        console.log(`frame time: expected ${kLargestLevel} to be loaded, saw ${level ? level.name : 'no level'}`);
      // SwiftShader draws in the GPU process after the callback has returned: the interval
      // between frames is the frame time; the callback's own time is the wasm side of it.
      rows.push([`frame time, ${kLargestLevel} in headless chromium (SwiftShader), 390x844 at DPR ${scale} (${390 * scale}x${844 * scale} pixels)`,
        `${median(gaps).toFixed(1)} ms median, ${percentile(gaps, 0.95).toFixed(1)} ms p95 (callback ${median(work).toFixed(1)} ms)`, '', '']);
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

if (only.has('runner')) {
  // `runner bench`'s per-level figures, native and WebAssembly runs interleaved.
  const speeds = (command, commandArgs) => {
    const out = execFileSync(command, [...commandArgs, 'bench', '--seconds', '600', '--frames', '200'],
      { encoding: 'utf8', maxBuffer: 1 << 26 });
    const found = {};
    for (const match of out.matchAll(/game seconds per wall second, (\S+) \| (\d+)x/g)) found[match[1]] = Number(match[2]);
    return found;
  };
  const native = [], wasm = [];
  for (let i = 0; i < repetitions; ++i) {
    native.push(speeds(args.native, []));
    wasm.push(speeds('node', ['--no-experimental-fetch', args.wasm]));
  }
  let logRatio = 0;
  const levels = Object.keys(native[0]);
  for (const level of levels) {
    const n = median(native.map((r) => r[level])), w = median(wasm.map((r) => r[level]));
    console.log(`runner: ${level} native ${native.map((r) => r[level]).join(', ')}; wasm ${wasm.map((r) => r[level]).join(', ')}`);
    rows.push([`game seconds per wall second, ${level}: WebAssembly (Node.js) / native`, `${w}x / ${n}x (${(w / n * 100).toFixed(0)}%)`, '', '']);
    logRatio += Math.log(w / n);
  }
  rows.push([`WebAssembly / native speed, geometric mean over ${levels.length} levels (medians of ${repetitions})`,
    `${(Math.exp(logRatio / levels.length) * 100).toFixed(0)}%`, '', '']);
}

console.log('\n| figure | measured | goal | |\n|---|---|---|---|');
for (const [figure, measured, goal, met] of rows)
  console.log(`| ${figure} | ${measured} | ${goal} | ${goal ? (met ? 'met' : 'NOT MET') : ''} |`);
