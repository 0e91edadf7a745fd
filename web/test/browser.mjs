// Headless Chromium for the page's tests: Debian's chromium driven by
// puppeteer-core, the built site served on 127.0.0.1, downloads caught
// through the DevTools protocol.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

// Serves dir with Python's static server on a free port of 127.0.0.1.
export async function serve(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0', '-d', dir], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const port = await new Promise((resolve, reject) => {
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) resolve(Number(match[1]));
    });
    server.on('exit', (code) => reject(new Error(`http.server exited with ${code}: ${seen}`)));
  });
  return { url: `http://127.0.0.1:${port}/`, close: () => server.kill() };
}

// A browser with a fresh profile inside workDir.
export async function launch(workDir, { lang = 'en-US' } = {}) {
  mkdirSync(workDir, { recursive: true });
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--lang=${lang}`,
    `--accept-lang=${lang}`,
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: mkdtempSync(join(workDir, 'profile-')),
    args,
    env: { ...process.env, LANGUAGE: lang.replace('-', '_') },
  });
}

// A page that records console errors, page errors and every request to
// another scheme than blob: or data:: the responses of those made while it
// loads (firstLoad), and the URLs of those made once it is ready
// (lateRequests).
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const problems = [];
  const firstLoad = [];
  const lateRequests = [];
  let loaded = false;
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`failed request: ${request.url()}`));
  page.on('request', (request) => {
    if (loaded && !/^(blob|data):/.test(request.url())) lateRequests.push(request.url());
  });
  page.on('response', (response) => {
    if (!loaded && !/^(blob|data):/.test(response.url())) firstLoad.push(response);
  });
  // The main thread's tasks of 50 ms or more, in ms, for longestTask().
  await page.evaluateOnNewDocument(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
    }).observe({ type: 'longtask' });
  });
  await page.goto(url);
  await waitForState(page, ['ready']);
  loaded = true;
  return { page, problems, firstLoad, lateRequests };
}

function withTimeout(promise, message, ms = 10000) {
  let timer;
  const timeout = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(message)), ms)));
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(ms, 0)));

// The longest task the page's main thread ran since the last call, in ms;
// 0 when none took 50 ms.
export function longestTask(page) {
  return page.evaluate(() => Math.max(0, ...window.longTasks.splice(0)));
}

export async function waitForState(page, states) {
  await page.waitForFunction((wanted) => wanted.includes(document.body.dataset.state), { timeout: 30000 }, states);
  return page.evaluate(() => document.body.dataset.state);
}

// Chooses a file through the page's one file input and waits for the answer.
export async function choose(page, path) {
  const [input] = await page.$$('input[type=file]');
  await input.uploadFile(path);
  return waitForState(page, ['done', 'error']);
}

// Compares the image shown with another, chosen through the second file
// input, and waits for the answer.
export async function compareWith(page, path) {
  await (await page.$('#compare-image')).uploadFile(path);
  return waitForState(page, ['done', 'error']);
}

// Drops a file on the element of selector, as a user's drag and drop does,
// and waits for the answer.
export async function dropOn(page, selector, path) {
  const zone = await (await page.$(selector)).boundingBox();
  const at = { x: zone.x + zone.width / 2, y: zone.y + zone.height / 2 };
  const data = { items: [], files: [path], dragOperationsMask: 1 };
  const session = await page.createCDPSession();
  for (const type of ['dragEnter', 'dragOver', 'drop']) await session.send('Input.dispatchDragEvent', { type, ...at, data });
  await session.detach();
  return waitForState(page, ['done', 'error']);
}

// Downloads into dir: click(page) starts one, the promise gives its file name
// and bytes once the browser has written it.
export async function downloads(browser, dir) {
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allowAndName',
    downloadPath: dir,
    eventsEnabled: true,
  });
  const names = new Map();
  const finished = new Map();
  session.on('Browser.downloadWillBegin', (event) => {
    names.set(event.guid, event.suggestedFilename);
    let resolve;
    finished.set(event.guid, { promise: new Promise((r) => (resolve = r)), resolve });
  });
  session.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed' || event.state === 'canceled') finished.get(event.guid).resolve(event.state);
  });
  const starts = [];
  return async function download(anchor) {
    // Chromium drops downloads past ten in a second.
    const tenthLast = starts.at(-10);
    if (tenthLast !== undefined) await sleep(tenthLast + 1100 - Date.now());
    starts.push(Date.now());
    const started = new Promise((resolve) => session.once('Browser.downloadWillBegin', resolve));
    await anchor.click();
    const { guid } = await withTimeout(started, 'no download began');
    const state = await withTimeout(finished.get(guid).promise, `${names.get(guid)} did not finish`);
    if (state !== 'completed') throw new Error(`download ${names.get(guid)} ${state}`);
    // allowAndName stores each download under its guid.
    return { name: names.get(guid), bytes: readFileSync(join(dir, guid)) };
  };
}
