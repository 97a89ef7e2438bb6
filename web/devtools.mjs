// A small client of Chromium's DevTools protocol, spoken over the pipe of
// --remote-debugging-pipe (file descriptors 3 to the browser and 4 from it,
// one JSON message each, ended by a NUL), so that no port is opened. Used
// by the page's browser test and its benchmark.
// CHROMIUM (a variable) names the browser when it is not `chromium` on PATH.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// A test's tally: check(ok, what, detail) prints "ok: what" or "not ok: what"
// with the detail below it, and `passed` and `failed` count them.
export function checks() {
  const tally = { passed: 0, failed: 0 };
  tally.check = (ok, what, detail = '') => {
    if (ok) {
      ++tally.passed;
      console.log(`ok: ${what}`);
    } else {
      ++tally.failed;
      console.log(`not ok: ${what}${detail ? '\n  ' + String(detail).replace(/\n/g, '\n  ') : ''}`);
    }
  };
  return tally;
}

// What a page does that it must not, heard from `browser`: the requests that
// leave it (but for the page itself and the blob its Worker is made from: no
// request leaves the phone) and its errors and warnings.
export function watchPage(browser, pageUrl) {
  const requests = [];
  const errors = [];
  browser.listen((message) => {
    const { method, params } = message;
    if (method === 'Network.requestWillBeSent' && params.request.url !== pageUrl && !params.request.url.startsWith('blob:')) {
      requests.push(params.request.url);
    }
    if (method === 'Runtime.exceptionThrown') errors.push(params.exceptionDetails.exception?.description || params.exceptionDetails.text);
    if (method === 'Runtime.consoleAPICalled' && (params.type === 'error' || params.type === 'warning')) {
      errors.push(params.args.map((arg) => arg.value ?? arg.description).join(' '));
    }
    if (method === 'Log.entryAdded' && params.entry.level === 'error') errors.push(params.entry.text);
  });
  return { requests, errors };
}

// Starts a headless browser with a new profile and attaches to its page;
// `extraFlags` are added to its command line (such as its fake camera's).
// Returns { page(method, params), send(method, params), listen(fn),
// evaluate(expression), until(expression, what[, seconds]), close() }; `listen`
// hears the page's events, `close` ends the browser and removes the profile.
export async function openBrowser(extraFlags = []) {
  const profile = mkdtempSync(join(tmpdir(), 'dishpoint-page-'));
  // Without the background services Chromium makes no connection of its own.
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--remote-debugging-pipe',
                 `--user-data-dir=${profile}`, ...extraFlags, 'about:blank'];
  if (process.getuid?.() === 0) flags.unshift('--no-sandbox');  // Chromium refuses to start as root without it
  const browser = spawn(process.env.CHROMIUM || 'chromium', flags, { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });

  let nextId = 1;
  const waiting = new Map();
  const listeners = [];
  let pending = '';
  browser.stdio[4].on('data', (chunk) => {
    pending += chunk.toString('utf8');
    let end;
    while ((end = pending.indexOf('\0')) >= 0) {
      const message = JSON.parse(pending.slice(0, end));
      pending = pending.slice(end + 1);
      if (message.id && waiting.has(message.id)) {
        const { done, reject } = waiting.get(message.id);
        waiting.delete(message.id);
        if (message.error) reject(new Error(JSON.stringify(message.error))); else done(message.result);
      } else if (message.method) {
        for (const listener of listeners) listener(message);
      }
    }
  });
  const send = (method, params = {}, sessionId = undefined) => {
    const id = nextId++;
    browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((done, reject) => waiting.set(id, { done, reject }));
  };

  const { targetInfos } = await send('Target.getTargets');
  const target = targetInfos.find((info) => info.type === 'page');
  const { sessionId } = await send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  const evaluate = async (expression) => {
    const { result, exceptionDetails } = await page('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description}`);
    return result.value;
  };
  const until = async (expression, what, seconds = 10) => {
    for (let tries = 0; tries < seconds * 40; ++tries) {
      // A page that is still loading may not have the elements yet.
      if (await evaluate(expression).catch(() => false)) return true;
      await sleep(25);
    }
    throw new Error(`timed out waiting for ${what}`);
  };
  // Asks the browser to close, so that its helper processes end with it,
  // and kills it if it has not within 5 s.
  const close = () => new Promise((done) => {
    const kill = setTimeout(() => browser.kill('SIGKILL'), 5000);
    browser.on('exit', () => {
      clearTimeout(kill);
      try {
        rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      } catch (error) {
        console.log(`devtools.mjs: the profile ${profile} is left behind: ${error.message}`);
      }
      done();
    });
    send('Browser.close').catch(() => browser.kill('SIGKILL'));
  });
  return { page, send, listen: (listener) => listeners.push((message) => {
    if (message.sessionId === sessionId) listener(message);
  }), evaluate, until, close };
}
