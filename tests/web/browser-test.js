// The web build in a real browser: Debian's chromium, headless, driven by playwright-core. Two
// phone-sized browser contexts (two local accounts) load the page from the game server, click
// through consent, sign-in, verification and the main menu into a run, play it with a moving
// finger for a few seconds, and their screenshots must show a picture (colours, text pixels).
// Then each account's best score goes to the daily board, both pages are opened again (the
// account is remembered by the browser) and each ranking screen must list both players.
// With OFFLINE_URL (a copy of the page served without a game server), a third page plays on its
// own: its cloud is the store in the browser's IndexedDB, which must still hold the profile
// when the page is opened again.
//   usage: node browser-test.js URL OUTDIR [OFFLINE_URL]
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');
const {chromium} = require('playwright-core');

const [url, outDir, offlineUrl] = process.argv.slice(2);
if (!url || !outDir) {
  console.error('usage: node browser-test.js URL OUTDIR');
  process.exit(2);
}
fs.mkdirSync(outDir, {recursive: true});

function log(who, text) {
  console.log(`browser-test: ${who}: ${text}`);
}

function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
      .toString().trim();
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Where the game object `name` is, in page (CSS) pixels: {x, y, w, h} or null.
async function where(page, name) {
  return page.evaluate((name) => {
    const M = window.Module;
    if (!M || !M._sb_where || !M.calledRun) return null;
    const out = M._malloc(16), n = M._malloc(name.length * 4 + 1);
    M.stringToUTF8(name, n, name.length * 4 + 1);
    const found = M._sb_where(n, out);
    const f = new Float32Array(M.HEAPF32.buffer, out, 4).slice();
    M._free(out);
    M._free(n);
    if (!found) return null;
    const k = M.sb.canvas.width / M.sb.canvas.getBoundingClientRect().width;
    return {x: f[0] / k, y: f[1] / k, w: f[2] / k, h: f[3] / k};
  }, name);
}

async function screenTexts(page) {
  return page.evaluate(() => {
    const M = window.Module;
    const p = M._sb_screen_texts();
    const s = M.UTF8ToString(p);
    M._free(p);
    return s.split('\n');
  });
}

// Waits for the object, then taps its centre with a finger (a real touch through the page).
async function tap(page, who, name, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const r = await where(page, name);
    if (r && r.w > 0) {
      await sleep(300);  // let it settle (panels slide and fade in)
      const again = await where(page, name);
      if (again) {
        await page.touchscreen.tap(again.x + again.w / 2, again.y + again.h / 2);
        log(who, `tapped ${name}`);
        return;
      }
    }
    await sleep(100);
  }
  throw new Error(`${who}: ${name} did not appear within ${timeoutMs / 1000} s`);
}

// Taps `name` until `next` shows up (a tap can land on a cover that is still fading out).
async function tapThrough(page, who, name, next) {
  for (let attempt = 0; attempt < 5; attempt++) {
    await tap(page, who, name);
    const end = Date.now() + 4000;
    while (Date.now() < end) {
      if (await where(page, next)) return;
      await sleep(100);
    }
  }
  throw new Error(`${who}: tapping ${name} did not lead to ${next}`);
}

// Taps the object if it shows up within `timeoutMs`; false when it does not.
async function tapIfShown(page, who, name, timeoutMs) {
  try {
    await tap(page, who, name, timeoutMs);
    return true;
  } catch (e) {
    return false;
  }
}

// Holds a finger down under the field and sweeps it from side to side for `seconds`; `during`
// runs once, `at` seconds in, with the finger still down.
async function play(page, seconds, at, during) {
  const cdp = await page.context().newCDPSession(page);
  const vp = page.viewportSize();
  const y = vp.height * 0.8;
  const x = (t) => vp.width / 2 + vp.width * 0.38 * Math.sin(t * 1.7);
  await cdp.send('Input.dispatchTouchEvent',
                 {type: 'touchStart', touchPoints: [{x: x(0), y, id: 1}]});
  const start = Date.now();
  let done = false;
  while (Date.now() - start < seconds * 1000) {
    const t = (Date.now() - start) / 1000;
    await cdp.send('Input.dispatchTouchEvent',
                   {type: 'touchMove', touchPoints: [{x: x(t), y, id: 1}]});
    if (!done && t >= at) {
      done = true;
      await during();
    }
    await sleep(30);
  }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
}

// The screenshot must show a picture: many colours, no single colour over most of it, coloured
// blocks and light text pixels (the same measures as the window test). The PNG saved is the one
// measured (decoded by the page). Returns the list of problems (empty: a good picture).
async function measurePicture(page, who, file) {
  const png = await page.screenshot({path: file});
  const s = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bmp = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(bmp, 0, 0);
    const d = ctx.getImageData(0, 0, c.width, c.height).data;
    const counts = new Map();
    let saturated = 0, light = 0;
    const n = d.length / 4;
    for (let i = 0; i < d.length; i += 4) {
      const r = d[i], g = d[i + 1], b = d[i + 2];
      const key = (r << 16) | (g << 8) | b;
      counts.set(key, (counts.get(key) || 0) + 1);
      const hi = Math.max(r, g, b), lo = Math.min(r, g, b);
      if (hi - lo > 90) saturated++;
      if (lo > 225) light++;
    }
    let top = 0;
    counts.forEach((v) => (top = Math.max(top, v)));
    return {w: c.width, h: c.height, colours: counts.size, top: top / n,
            saturated: saturated / n, light: light / n};
  }, png.toString('base64'));
  log(who, `${file}: ${s.w}x${s.h}, ${s.colours} colours, top colour ` +
               `${(s.top * 100).toFixed(1)}%, saturated ${(s.saturated * 100).toFixed(1)}%, ` +
               `light ${(s.light * 100).toFixed(2)}%`);
  const problems = [];
  if (s.h <= s.w) problems.push('not a portrait picture');
  if (s.colours < 300) problems.push('too few colours for a background picture');
  if (s.top > 0.6) problems.push('one colour covers most of the frame');
  if (s.saturated < 0.01) problems.push('no coloured blocks');
  if (s.light < 0.002) problems.push('no light text pixels');
  return problems;
}

// The account the page keeps in the browser's storage (the local publisher's accounts file).
async function account(page) {
  return page.evaluate(() => {
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k.endsWith('accounts.json')) return JSON.parse(localStorage.getItem(k));
    }
    return null;
  });
}

// Posts a score for the page's signed-in account, as the end screen does after a run, through
// the server's own API (the few seconds played do not reach the score a run must have for it).
async function postScore(page, score) {
  return page.evaluate(async (score) => {
    const s = await (await fetch('web-settings.json')).json();
    let acc = null;
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k.endsWith('accounts.json')) acc = JSON.parse(localStorage.getItem(k));
    }
    const me = acc.accounts.find((a) => a.id === acc.current) || acc.accounts[0];
    const app = {'X-Client-Id': s.clientId, 'X-Client-Token': s.clientToken,
                 'Content-Type': 'application/json'};
    const login = await (await fetch('/v1/sessions', {
                   method: 'POST', headers: app,
                   body: JSON.stringify({unionId: me.unionId, displayName: me.displayName,
                                         accountToken: me.token}),
                 })).json();
    const r = await fetch(`/v1/leaderboards/DailyScore/users/${login.user.id}/scores`, {
      method: 'POST',
      headers: Object.assign({Authorization: 'Bearer ' + login.session}, app),
      body: JSON.stringify({value: score, force: false, requestId: crypto.randomUUID().replace(/-/g, '')}),
    });
    return r.status;
  }, score);
}

// The offline page: consent, sign-in, verification, a run; then opened again, the profile is
// read from the browser's store (not made anew) and the menu comes back.
async function playOffline(browser, phone) {
  const who = '离线玩家';
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => log(who, `page error: ${e}`));
  await page.goto(`${offlineUrl}/?name=${encodeURIComponent(who)}`);
  await tapThrough(page, who, 'AgreeButton', 'LoginButton');
  await tapThrough(page, who, 'LoginButton', 'LoginConfirm');
  await tapThrough(page, who, 'LoginConfirm', 'VerifyConfirm');
  await tapThrough(page, who, 'VerifyConfirm', 'StartGame');
  if (!lines.some((l) => l.includes('cloud in the browser (offline)')))
    throw new Error(`${who}: the page did not start on the browser's store`);
  const made = Date.now() + 20000;
  while (Date.now() < made && !lines.some((l) => l.includes('Create New Object'))) await sleep(200);
  if (!lines.some((l) => l.includes('Create New Object')))
    throw new Error(`${who}: no new profile was made: ${lines.join(' | ')}`);
  await tapThrough(page, who, 'StartGame', 'Confirm');
  await tap(page, who, 'Confirm');
  await play(page, 3, 1, async () => {
    if (!(await where(page, 'GameField'))) throw new Error(`${who}: no game field in the run`);
  });
  lines.length = 0;
  await page.reload();
  await tapIfShown(page, who, 'AgreeButton', 15000);
  const end = Date.now() + 30000;
  while (Date.now() < end && !(await where(page, 'StartGame'))) await sleep(200);
  if (!(await where(page, 'StartGame'))) throw new Error(`${who}: the menu did not come back`);
  const readLine = () => lines.some((l) => l.includes('Read Object'));
  while (Date.now() < end && !readLine()) await sleep(200);
  if (!readLine() || lines.some((l) => l.includes('Create New Object')))
    throw new Error(`${who}: the profile was not read back from the browser: ${lines.join(' | ')}`);
  log(who, 'played offline; the profile was read back from the browser\'s store');
  await context.close();
}

async function main() {
  // playwright starts chromium on a fresh profile folder of its own (--user-data-dir) and
  // removes it afterwards; each context below is a separate, empty browser storage.
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({executablePath: chromiumPath(), headless: true, args});
  const players = ['玩家甲', '玩家乙'];
  const phone = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true,
                 hasTouch: true, locale: 'zh-CN'};
  try {
    const pages = [];
    for (const name of players) {
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      page.on('console', (m) => {
        if (/error|warn/i.test(m.type()) || /web:|cloud:/.test(m.text())) log(name, m.text());
      });
      page.on('pageerror', (e) => log(name, `page error: ${e}`));
      pages.push(page);
    }
    // Both play at once.
    await Promise.all(players.map(async (name, i) => {
      const page = pages[i];
      const t0 = Date.now();
      await page.goto(`${url}/?name=${encodeURIComponent(name)}`);
      const shown = Date.now() + 60000;  // the consent panel, drawn at least once
      while (!(await where(page, 'AgreeButton')) && Date.now() < shown) await sleep(20);
      log(name, `first screen in ${Date.now() - t0} ms`);
      await tapThrough(page, name, 'AgreeButton', 'LoginButton');
      await tapThrough(page, name, 'LoginButton', 'LoginConfirm');
      await tapThrough(page, name, 'LoginConfirm', 'VerifyConfirm');
      await tapThrough(page, name, 'VerifyConfirm', 'StartGame');
      await tapThrough(page, name, 'StartGame', 'Confirm');
      await tap(page, name, 'Confirm');
      // The picture of the run, taken while the finger moves the piece.
      // A frame of the game's own flashes (a hit, the death moment) may fill the screen with
      // one colour: a few pictures a moment apart, of which one must pass.
      await play(page, 5, 1, async () => {
        let problems = [];
        for (let k = 0; k < 4; k++) {
          if (!(await where(page, 'GameField'))) throw new Error(`${name}: no game field in the run`);
          problems = await measurePicture(page, name, path.join(outDir, `run-${i + 1}.png`));
          if (!problems.length) return;
          await sleep(250);
        }
        throw new Error(`${name}: the run's picture: ${problems.join('; ')}`);
      });
    }));
    // The board: both accounts post, then each ranking screen lists both players.
    for (let i = 0; i < pages.length; i++) {
      // 60000 and 61000 as the end screen posts them: digits after the first five, ".", the
      // first five digits.
      const status = await postScore(pages[i], 0.6 + 0.01 * i);
      if (status !== 200) throw new Error(`${players[i]}: the score post answered ${status}`);
    }
    await Promise.all(players.map(async (name, i) => {
      const page = pages[i];
      await page.reload();
      // The account is remembered: no sign-in or verification panel on the way to the menu.
      await tapIfShown(page, name, 'AgreeButton', 15000);
      await tapThrough(page, name, 'SearchRank', 'AllRank');
      const end = Date.now() + 20000;
      let texts = [];
      while (Date.now() < end) {
        texts = await screenTexts(page);
        if (players.every((p) => texts.some((t) => t.includes(p)))) break;
        await sleep(250);
      }
      await page.screenshot({path: path.join(outDir, `ranking-${i + 1}.png`)});
      for (const p of players)
        if (!texts.some((t) => t.includes(p)))
          throw new Error(`${name}: the ranking screen does not list ${p}: ${texts.join(' | ')}`);
      log(name, 'the ranking screen lists both players');
    }));
    if (offlineUrl) await playOffline(browser, phone);
  } finally {
    await browser.close();
  }
  console.log('browser-test: passed');
}

main().catch((e) => {
  console.error(`browser-test: FAILED: ${e.stack || e}`);
  process.exit(1);
});
