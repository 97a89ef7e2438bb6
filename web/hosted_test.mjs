// The hosted page (hosted/: index.html, its manifest, icons and service
// worker) served from a loopback HTTP server of this test's own, opened in
// headless Chromium at http://127.0.0.1 (a secure context, as localhost
// is): the service worker must install, the first visit must download the
// page once and ask for nothing missing (no favicon.ico), the manifest must
// name PNG and maskable icons and the page an Apple touch icon; then, with
// the server stopped, a reload must still give an answer.
// Usage: node hosted_test.mjs HOSTED_DIR
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve } from 'node:path';

import { checks, openBrowser } from './devtools.mjs';

const hosted = resolve(process.argv[2]);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.webmanifest': 'application/manifest+json',
                '.svg': 'image/svg+xml', '.png': 'image/png' };

const tally = checks();
const { check } = tally;

// Every path asked for, with how often.
const asked = new Map();
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://127.0.0.1').pathname;
  asked.set(path, (asked.get(path) || 0) + 1);
  const file = normalize(join(hosted, path === '/' ? 'index.html' : path));
  let body;
  try {
    if (!file.startsWith(hosted)) throw new Error('outside');
    body = readFileSync(file);
  } catch {
    response.writeHead(404).end();
    return;
  }
  // As a plain static host serves: the browser may keep a copy, revalidated before use.
  response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
  response.end(body);
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await openBrowser();
const { page, evaluate, until } = browser;
async function finish(status) {
  clearTimeout(limit);
  console.log(`${tally.passed} passed, ${tally.failed} failed`);
  server.closeAllConnections();
  server.close();
  await browser.close();
  process.exit(status);
}
const limit = setTimeout(() => {
  check(false, 'the hosted test ended within 100 s');
  finish(1);
}, 100000);

try {
  await page('Page.enable');
  await page('Emulation.setDeviceMetricsOverride', { width: 360, height: 740, deviceScaleFactor: 1, mobile: true });
  await page('Page.navigate', { url: origin + '/' });
  await until(`document.body && document.body.dataset.ready === 'true'`, 'the page to load its core', 60);
  await until(`navigator.serviceWorker.controller !== null`, 'the service worker to take the page', 30);
  const pages = (asked.get('/') || 0) + (asked.get('/index.html') || 0);
  console.log(`  asked for: ${[...asked].map(([path, count]) => `${path} ${count}x`).join(', ')}`);
  check(pages === 1, 'the first visit downloads the page once', JSON.stringify([...asked]));
  check(!asked.has('/favicon.ico'), 'the page asks for no favicon.ico', JSON.stringify([...asked]));
  const missing = [...asked.keys()].filter((path) => path !== '/' && !readFileSafe(path));
  check(missing.length === 0, 'the page asks for nothing that is not there', missing.join(', '));

  const manifest = JSON.parse(readFileSync(join(hosted, 'manifest.webmanifest'), 'utf8'));
  const icons = manifest.icons.map((icon) => `${icon.src} ${icon.type} ${icon.sizes} ${icon.purpose}`);
  check(manifest.icons.some((icon) => icon.type === 'image/png' && icon.sizes === '192x192') &&
        manifest.icons.some((icon) => icon.type === 'image/png' && icon.sizes === '512x512' && icon.purpose === 'any') &&
        manifest.icons.some((icon) => icon.type === 'image/png' && icon.purpose === 'maskable') &&
        manifest.icons.every((icon) => readFileSafe('/' + icon.src)), 'the manifest names PNG and maskable icons that are there',
        icons.join('\n'));
  const touch = await evaluate(`document.querySelector('link[rel=apple-touch-icon]')?.getAttribute('href')`);
  check(touch && readFileSafe('/' + touch), 'the page names an Apple touch icon that is there', touch);

  // Offline: the server gone, the page from the service worker's cache.
  server.closeAllConnections();
  await new Promise((done) => server.close(done));
  await page('Page.reload');
  await until(`document.body && document.body.dataset.ready === 'true'`, 'the page to load offline', 60);
  await evaluate(`(() => {
      for (const [id, text] of [['latitude', '53.48N'], ['longitude', '2.24W'], ['satellite', '19.2E'], ['time', '2026-12-24T12:00Z']]) {
        document.getElementById(id).value = text; document.getElementById(id).dispatchEvent(new Event('input'));
      }
      document.getElementById('look').requestSubmit(); })()`);
  await until(`/Elevation:\\s+25\\.84°/.test(document.getElementById('report').textContent)`, 'the answer offline', 30);
  check(true, 'offline, a reload answers from the kept page');
  await finish(tally.failed === 0 ? 0 : 1);
} catch (error) {
  check(false, 'the hosted test ran to its end', String(error.stack || error));
  await finish(1);
}

function readFileSafe(path) {
  try {
    return readFileSync(join(hosted, path));
  } catch {
    return null;
  }
}
