// The settings store in a browser page: its file lives in a persistent folder (/save) that
// IndexedDB keeps across visits. The page is tests/browser/StoreProbe.cpp, built by tools/browser-test
// into STORE_PROBE_DIR.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { fail, launch, phone, serve, waitFor, watchConsole } from './harness.mjs';

const probeDir = process.env.STORE_PROBE_DIR;
const file = '/save/runner.db';

let site;
let browser;
let server;

before(async () => {
  assert.ok(probeDir && fs.existsSync(path.join(probeDir, 'store-probe.wasm')),
    `STORE_PROBE_DIR must name the folder of the built store-probe.js and .wasm (got ${probeDir})`);
  site = fs.mkdtempSync(path.join(os.tmpdir(), 'store-probe-'));
  for (const name of ['store-probe.js', 'store-probe.wasm'])
    fs.copyFileSync(path.join(probeDir, name), path.join(site, name));
  fs.writeFileSync(path.join(site, 'index.html'), `<!doctype html><meta charset="utf-8">
<script>var Module = { onRuntimeInitialized() { window.probeReady = true; } };</script>
<script src="store-probe.js"></script>`);
  server = await serve(site);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (site) fs.rmSync(site, { recursive: true, force: true });
});

// Opens the probe page in `context`, waits for the program, and opens the store.
async function openStore(context, name) {
  const page = await context.newPage();
  const consoleLines = watchConsole(page);
  await page.goto(server.url);
  const ready = await waitFor(page, () => window.probeReady === true, (v) => v, 20);
  if (!ready.ok) await fail(page, name, 'the probe program to start within 20 s', 'no start', consoleLines);
  const warning = await page.evaluate((f) => Module.ccall('ProbeOpen', 'string', ['string'], [f]), file);
  return { page, warning, consoleLines };
}

const getInt = (page, key, fallback = -1) =>
  page.evaluate(([k, d]) => Module.ccall('ProbeGetInt', 'number', ['string', 'number'], [k, d]), [key, fallback]);
const setInt = (page, key, value) =>
  page.evaluate(([k, v]) => Module.ccall('ProbeSetInt', 'number', ['string', 'number'], [k, v]), [key, value]);
const files = (page) => page.evaluate(() => FS.readdir('/save').filter((n) => n !== '.' && n !== '..').sort());

test('values written are there on the next visit, single writes and a batch alike', async () => {
  const context = await browser.newContext(phone);
  try {
    let { page, warning } = await openStore(context, 'store-fresh');
    assert.equal(warning, '', 'a first visit opens a fresh store without a warning');
    assert.equal(await getInt(page, 'CurrentLevel', 0), 0);
    assert.equal(await setInt(page, 'CurrentLevel', 4), 1);
    assert.equal(await page.evaluate(() => Module.ccall('ProbeSetBatch', 'number', ['string', 'number'], ['Item', 20])), 1);
    assert.deepEqual(await files(page), ['runner.db'], 'only the store file, no journal, after a commit');
    await page.reload();
    await waitFor(page, () => window.probeReady === true, (v) => v, 20);
    warning = await page.evaluate((f) => Module.ccall('ProbeOpen', 'string', ['string'], [f]), file);
    assert.equal(warning, '');
    assert.equal(await getInt(page, 'CurrentLevel'), 4, 'CurrentLevel after a reload');
    assert.equal(await getInt(page, 'Item19'), 19, 'the last value of the batch after a reload');
  } finally {
    await context.close();
  }
});

test('a page closed right after a write keeps it', async () => {
  const context = await browser.newContext(phone);
  try {
    for (let level = 1; level <= 5; ++level) {
      const { page } = await openStore(context, 'store-close');
      assert.equal(await getInt(page, 'CurrentLevel', 0), level - 1,
        `the level written just before the previous page closed (round ${level})`);
      // The page closes the moment the write has returned: its transaction is still in flight.
      assert.equal(await setInt(page, 'CurrentLevel', level), 1);
      await page.close();
    }
  } finally {
    await context.close();
  }
});

test('a damaged stored file is moved aside and a fresh store starts; it stays that way', async () => {
  const context = await browser.newContext(phone);
  try {
    let { page } = await openStore(context, 'store-damage');
    assert.equal(await setInt(page, 'UserCoins', 70), 1);
    // Spoil the stored file as a failing disk or a half-written copy might, and store that.
    await page.evaluate((f) => {
      FS.writeFile(f, new TextEncoder().encode('not a database at all '.repeat(300)));
      Module.runnerPersistentFolderCommitted(f);
    }, file);
    await page.close();

    let warning;
    ({ page, warning } = await openStore(context, 'store-damage-reopen'));
    assert.match(warning, /^Settings store \/save\/runner\.db was damaged .* moved to \/save\/runner\.db\.damaged-/,
      'the damage is reported with the new name of the old file');
    assert.equal(await getInt(page, 'UserCoins', 0), 0, 'a fresh store after the damaged one');
    const moved = await files(page);
    assert.equal(moved.length, 2, `the fresh store and the old file side by side, saw ${moved}`);
    await setInt(page, 'UserCoins', 5);
    await page.close();

    ({ page, warning } = await openStore(context, 'store-damage-again'));
    assert.equal(warning, '', 'the next visit opens the fresh store cleanly');
    assert.equal(await getInt(page, 'UserCoins', 0), 5);
    assert.deepEqual(await files(page), moved, 'the moved-aside file is kept');
  } finally {
    await context.close();
  }
});

test('without IndexedDB the page still starts, the store works for the visit, and the console says so', async () => {
  const context = await browser.newContext(phone);
  // A browser that refuses storage (some private modes): opening a database fails.
  await context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { get() { throw new Error('storage refused'); } });
  });
  try {
    const { page, warning, consoleLines } = await openStore(context, 'store-no-idb');
    assert.equal(warning, '', 'the store itself opens in the folder, in memory');
    assert.equal(await setInt(page, 'CurrentLevel', 2), 1);
    assert.equal(await getInt(page, 'CurrentLevel'), 2);
    const said = consoleLines.filter((line) => line.includes('saved files are kept for this visit only'));
    assert.equal(said.length, 1, `one console line about the lost persistence, saw: ${consoleLines.join(' | ')}`);
  } finally {
    await context.close();
  }
});
