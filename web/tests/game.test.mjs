// The game's page on a phone-sized touch screen: a picture of a run in progress shows the
// character, the track and the top bar; tap to start, drag to steer through the first level to
// its win popup, tap the plain button, reload and find the next level. The built site comes from
// tools/build-web (SITE_DIR, default build/web-site); the page's window.runnerTest reads the
// game's trace events, the on-screen rects of UI objects and the frame state.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { fail, launch, phone, serve, waitFor, watchConsole, outFolder } from './harness.mjs';
import { decodePng, near, share } from './png.mjs';

const siteDir = path.resolve(process.env.SITE_DIR ||
  new URL('../../build/web-site', import.meta.url).pathname);

// The scene's colours (assets/Scenes/Main.json, as the renderer shades them).
const kTrack = [0xa8, 0xd5, 0xa2];
const kTopBar = [0x18, 0x26, 0x3c];
// The character's shirt, lit or shaded: clearly blue, neither the sky's dull blue nor a
// crystal's cyan.
const shirtBlue = ([r, g, b]) => b > 170 && b > r + 100 && b > g + 60;

// Steering for the first level, in game seconds after the run starts and CSS pixels of a
// 390x844 screen (assets/Scripts/window-check.json's drags, scaled to this screen's height).
const drags = [
  { at: 0.8, dx: -84 }, { at: 10.4, dx: 73 }, { at: 17.0, dx: 67 }, { at: 20.4, dx: -65 },
];
const kDragHoldSeconds = 0.85;
const fingerStart = { x: 195, y: 660 };

let browser;
let server;

before(async () => {
  assert.ok(fs.existsSync(path.join(siteDir, 'index.html')),
    `${siteDir}/index.html is missing: build the page with tools/build-web (or set SITE_DIR)`);
  server = await serve(siteDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const state = (page) => page.evaluate(() => window.runnerTest ? window.runnerTest.state() : null);
const gameTime = (s) => (s && typeof s.gameSeconds === 'number' ? s.gameSeconds : s && s.frame ? s.frame / 60 : 0);
const eventsOf = (page, name) =>
  page.evaluate((n) => window.runnerTest.events().filter((e) => e.event === n), name);

async function waitForEvent(page, name, accept, seconds, what, consoleLines) {
  const found = await waitFor(page, (n) => window.runnerTest.events().filter((e) => e.event === n),
    (list) => list.some(accept), seconds, name);
  if (!found.ok) {
    const seen = await page.evaluate(() => window.runnerTest.events().slice(-6).map((e) => JSON.stringify(e)).join(', '));
    await fail(page, `game-${name}`, what, `no such event within ${seconds} s; the last events: ${seen || 'none'}`, consoleLines);
  }
  return found.value.find(accept);
}

// Loads the page and waits for its first drawn frame.
async function open(page, name, consoleLines) {
  await page.goto(server.url);
  const started = await waitFor(page, () => window.runnerTest ? window.runnerTest.state() : null,
    (s) => s && (s.firstFrameDrawn === true || s.frame > 0), 30);
  if (!started.ok) {
    await fail(page, name, 'window.runnerTest and a first frame within 30 s',
      `state ${JSON.stringify(started.value)}`, consoleLines);
  }
}

async function untilGameTime(page, seconds) {
  for (;;) {
    const s = await state(page);
    if (gameTime(s) >= seconds) return;
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

// One finger down, moved by dx in a few steps, held, lifted: through CDP, as a thumb would.
async function drag(page, cdp, start, dx, runStart, at) {
  const point = (x) => [{ x, y: start.y, id: 1, radiusX: 8, radiusY: 8, force: 1 }];
  await untilGameTime(page, runStart + at);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(start.x) });
  for (let step = 1; step <= 4; ++step) {
    await new Promise((resolve) => setTimeout(resolve, 12));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(start.x + (dx * step) / 4) });
  }
  await untilGameTime(page, runStart + at + kDragHoldSeconds);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A thumb's tap: down, held for a few frames, up (a down and up inside one frame is never seen
// by the game, which samples fingers once a frame).
async function press(page, cdp, x, y, holdSeconds = 0.1) {
  const point = [{ x, y, id: 2, radiusX: 8, radiusY: 8, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
  await untilGameTime(page, gameTime(await state(page)) + holdSeconds);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

async function rectOf(page, names) {
  for (const name of names) {
    const rect = await page.evaluate((n) => window.runnerTest.uiRect(n), name);
    if (rect) return rect;
  }
  return null;
}

function checkRunPicture(file) {
  const picture = decodePng(fs.readFileSync(file));
  const problems = [];
  const expect = (what, region, test, atLeast) => {
    const figure = share(picture, region, test);
    if (!(figure >= atLeast)) problems.push(`${what}: ${(figure * 100).toFixed(2)}% of its region, expected at least ${atLeast * 100}%`);
  };
  expect('the character\'s blue shirt in the lower middle', { left: 0.3, right: 0.7, top: 0.45, bottom: 0.75 }, shirtBlue, 0.01);
  expect('the pale green track across the bottom', { left: 0.25, right: 0.75, top: 0.8, bottom: 0.97 }, near(kTrack, 20), 0.5);
  return { picture, problems };
}

// SwiftShader draws the phone's 1170x2532 pixels at a few frames a second on a small machine,
// so the picture is checked at the phone's own pixel ratio and the level is played at 1, where
// the page keeps 60 frames a second (game time runs with drawn frames).
test('a run in progress at a device pixel ratio of 3 shows the character, the track and the top bar', async () => {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const consoleLines = watchConsole(page);
  try {
    await open(page, 'picture-start', consoleLines);
    const size = await state(page);
    const device = { width: phone.viewport.width * phone.deviceScaleFactor, height: phone.viewport.height * phone.deviceScaleFactor };
    if (size.pixelWidth !== device.width || size.pixelHeight !== device.height) {
      await fail(page, 'picture-pixels', `the game's screen in device pixels, ${device.width}x${device.height}`,
        `${size.pixelWidth}x${size.pixelHeight}`, consoleLines);
    }
    const cdp = await context.newCDPSession(page);
    await press(page, cdp, fingerStart.x, fingerStart.y);
    const runStart = await waitForEvent(page, 'run_start', () => true, 20, 'a tap to start the run', consoleLines);

    // Before the first drag the character runs down the middle.
    await untilGameTime(page, runStart.t + 0.3);
    fs.mkdirSync(outFolder, { recursive: true });
    const shot = path.join(outFolder, 'game-run.png');
    await page.screenshot({ path: shot });
    const { picture, problems } = checkRunPicture(shot);
    const bar = await rectOf(page, ['Main/UI/Canvas/TopBar/ProgressBar', 'ProgressBar']);
    if (!bar) {
      problems.push('the top bar\'s progress bar: uiRect gave null while a run is on');
    } else {
      const scale = picture.width / phone.viewport.width;
      const region = { left: bar.x * scale / picture.width, right: (bar.x + bar.width) * scale / picture.width,
        top: bar.y * scale / picture.height, bottom: (bar.y + bar.height) * scale / picture.height };
      const figure = share(picture, region, near(kTopBar, 20));
      if (!(bar.y < phone.viewport.height * 0.15 && figure > 0.3)) {
        problems.push(`the top bar's progress bar at the top of the screen: rect ${JSON.stringify(bar)}, ` +
          `${(figure * 100).toFixed(1)}% of it in the bar's dark blue, expected over 30% and a top above 15% of the screen`);
      }
    }
    if (problems.length) await fail(page, 'game-run-picture', 'the run\'s picture to show its parts', problems.join('; '), consoleLines);
  } finally {
    await context.close();
  }
});

test('a first visit plays the first level to its win popup, and a reload shows the next level', async () => {
  const context = await browser.newContext({ ...phone, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const consoleLines = watchConsole(page);
  try {
    await open(page, 'game-start', consoleLines);
    const first = await waitForEvent(page, 'level_load', () => true, 10, 'the first level loaded', consoleLines);
    if (first.level !== 0)
      await fail(page, 'game-first-level', 'level 0 on a first visit', `level ${first.level}`, consoleLines);

    const cdp = await context.newCDPSession(page);
    await press(page, cdp, fingerStart.x, fingerStart.y);
    const runStart = await waitForEvent(page, 'run_start', () => true, 10, 'a tap to start the run', consoleLines);

    for (const { at, dx } of drags) await drag(page, cdp, fingerStart, dx, runStart.t, at);

    const end = await waitForEvent(page, 'popup', () => true, 120, 'the popup at the end of the first level', consoleLines);
    if (end.kind !== 'win') {
      const outcome = (await eventsOf(page, 'run_end')).map((e) => e.outcome).join(', ');
      await fail(page, 'game-win', 'the win popup', `the ${end.kind} popup (run end: ${outcome})`, consoleLines);
    }
    const stored = (await eventsOf(page, 'store')).filter((e) => e.key === 'CurrentLevel').pop();
    if (!stored || stored.value !== 1)
      await fail(page, 'game-win-store', 'CurrentLevel stored as 1 when the win popup opens', JSON.stringify(stored), consoleLines);

    const buttons = end.okBtn ? ['Main/UI/PopupCanvas/Popup/OkBtn', 'OkBtn'] : ['Main/UI/PopupCanvas/Popup/OkLoseBtn', 'OkLoseBtn'];
    const button = await rectOf(page, buttons);
    if (!button) await fail(page, 'game-ok-button', `a rect for ${buttons[0]} on the win popup`, 'null', consoleLines);
    await press(page, cdp, button.x + button.width / 2, button.y + button.height / 2);
    // The plain button pays crystals x multiplier, loads the stored level and closes the popup.
    await waitForEvent(page, 'level_load', (e) => e.level === 1, 20,
      `level 1 loaded after a tap on the centre of ${buttons[1]}`, consoleLines);
    const coins = (await eventsOf(page, 'store')).filter((e) => e.key === 'UserCoins').pop();
    if (!coins || !(coins.value > 0))
      await fail(page, 'game-payout', 'UserCoins stored above 0 by the plain button after a win', JSON.stringify(coins), consoleLines);

    await page.reload();
    await open(page, 'game-reload', consoleLines);
    const again = await waitForEvent(page, 'level_load', () => true, 10, 'a level loaded after the reload', consoleLines);
    if (again.level !== 1)
      await fail(page, 'game-reload-level', 'level 1 (the next one) after a reload', `level ${again.level} (${again.name})`, consoleLines);
  } finally {
    await context.close();
  }
});
