// What the browser tests share: Debian's chromium (found on PATH) driven by playwright-core, a
// static server for a built folder on 127.0.0.1, a phone-sized touch context, and failures that
// say what was expected and what was seen and keep a screenshot.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

// Headless chromium with WebGL 2 through SwiftShader, and nothing that reaches the network.
export const chromiumFlags = [
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run',
];

// A portrait phone: 390x844 CSS pixels at a device pixel ratio of 3, touch only.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
  hasTouch: true, isMobile: true };

export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* try the next name */ }
  }
  throw new Error('no chromium on PATH: run tools/web-deps (it installs Debian\'s chromium)');
}

export async function launch() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumFlags });
}

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
  '.mjs': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.json': 'application/json', '.png': 'image/png', '.css': 'text/css' };

// Serves `folder` on 127.0.0.1 at a free port; resolves to { url, close() }.
export function serve(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

// Where failure screenshots go (kept): BROWSER_TEST_OUT or build/browser-test.
export const outFolder = path.resolve(process.env.BROWSER_TEST_OUT ||
  new URL('../../build/browser-test', import.meta.url).pathname);

// Collects the page's console and errors, so a failure can show what the page said.
export function watchConsole(page) {
  const lines = [];
  page.on('console', (message) => lines.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => lines.push(`pageerror: ${error.message}`));
  return lines;
}

// Throws a failure that names what was expected and what was seen, after saving a screenshot
// of `page` as <outFolder>/<name>.png and the page's console beside it.
export async function fail(page, name, expected, seen, consoleLines = []) {
  fs.mkdirSync(outFolder, { recursive: true });
  const shot = path.join(outFolder, `${name}.png`);
  let where = '';
  try {
    await page.screenshot({ path: shot });
    where = `; screenshot: ${shot}`;
  } catch (error) {
    where = `; no screenshot (${error.message})`;
  }
  if (consoleLines.length) fs.writeFileSync(path.join(outFolder, `${name}.console.txt`), consoleLines.join('\n') + '\n');
  const tail = consoleLines.slice(-15).join('\n  ');
  throw new Error(`${name}: expected ${expected}; saw ${seen}${where}` +
    (tail ? `\n  page console (last lines):\n  ${tail}` : ''));
}

// Polls `probe` in the page until `accept(value)` holds or `seconds` pass; returns the last value
// and whether it was accepted.
export async function waitFor(page, probe, accept, seconds, argument) {
  const end = Date.now() + seconds * 1000;
  let value;
  for (;;) {
    value = await page.evaluate(probe, argument);
    if (accept(value)) return { value, ok: true };
    if (Date.now() > end) return { value, ok: false };
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
