// The browser build played in Debian's chromium as a player on a phone would: the page at a
// phone's size with touch, the first frame, a tap to start, level01's recorded solution as
// touch events, the win read from the trace lines the page writes to the console (the --trace
// format), progress kept across a reload, sound started by the first touch, the game paused
// while the tab is hidden, and the download budget.
//
//   node tests/web/play.mjs WEB_DIR SOLUTION_JSON SHOTS_DIR
//
// Prints one line per check and "N passed, N failed" at the end; exits 1 on a failure.
import { mkdtemp, readFile, rm, mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const [webDir, solutionFile, shotsDir] = process.argv.slice(2);
if (!shotsDir) {
  console.error('usage: node play.mjs WEB_DIR SOLUTION_JSON SHOTS_DIR');
  process.exit(2);
}
const CHROMIUM = process.env.TOSSARO_CHROMIUM || '/usr/bin/chromium';
const BUDGET_BYTES = 8 * 1000 * 1000; // the whole download, compressed as sent
const FIRST_FRAME_MS = Number(process.env.TOSSARO_WEB_FIRST_FRAME_MS || 1500);
const PHONE = { width: 390, height: 844, scale: 3 };

let passed = 0;
let failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  return ok;
}

// The level camera's view of the world (content/template/main_camera.json): centred at
// (0, -0.39), half height 7.96 on a 9:16 screen and more on a taller one, so that the 9:16
// design area stays whole. World units to CSS pixels of the phone's page.
function worldToPage(wx, wy) {
  const cx = 0, cy = -0.39, size = 7.96, designAspect = 9 / 16;
  const a = PHONE.width / PHONE.height;
  const h = a < designAspect ? (size * designAspect) / a : size;
  return {
    x: (0.5 + (wx - cx) / (2 * h * a)) * PHONE.width,
    y: (0.5 - (wy - cy) / (2 * h)) * PHONE.height,
  };
}
// Screen pixels of the recorded 540 x 960 screen (origin bottom left) to CSS pixels.
function screenToPage(x, y) {
  return { x: (x / 540) * PHONE.width, y: (1 - y / 960) * PHONE.height };
}

// Where a HUD button is on the page, from content/template/hud.json: canvas units of a
// 1080-unit wide canvas (the whole screen here: no notch), widgets at their anchors plus their
// positions, `moved` giving the positions of panels that slide in (where they come to rest).
const hud = JSON.parse(await readFile(join(solutionFile, '../../template/hud.json'), 'utf8'));
// The level the boot scene opens once level01 is finished: the next one in the scene list.
const sceneList = JSON.parse(await readFile(join(solutionFile, '../../scenes.json'), 'utf8')).scenes;
const secondLevel = sceneList[sceneList.findIndex((p) => p.endsWith('/level01.scene')) + 1]
  .replace(/^.*\//, '').replace(/\.scene$/, '');
function hudButton(path, moved = {}) {
  const unit = PHONE.width / 1080;
  let area = { x: 0, y: 0, w: 1080, h: PHONE.height / unit };
  let node = hud;
  let walked = node.name;
  for (const name of path.split('/').slice(1)) {
    node = (node.children || []).find((c) => c.name === name);
    if (!node) throw new Error(`no ${name} under ${walked} in hud.json`);
    walked += '/' + name;
    const rect = (node.components || []).find((c) => c.type === 'RectWidget');
    if (!rect) continue; // a plain group lays its children out in its parent's area
    const [ax, ay] = rect.anchorMin || [0.5, 0.5];
    const [px, py] = moved[walked] || rect.anchoredPosition || [0, 0];
    const [w, h] = rect.size || [0, 0];
    const cx = area.x + ax * area.w + px, cy = area.y + ay * area.h + py;
    area = { x: cx - w / 2, y: cy - h / 2, w, h };
  }
  return { x: (area.x + area.w / 2) * unit, y: PHONE.height - (area.y + area.h / 2) * unit };
}

const server = await serve(webDir);
const origin = `http://127.0.0.1:${server.address().port}`;
const profile = await mkdtemp(join(tmpdir(), 'tossaro-browser-'));
await mkdir(shotsDir, { recursive: true });
let context;
try {
  // A persistent profile: the reload must find what the first visit stored. The default
  // autoplay rule stays: sound may only start with the first touch.
  context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=user-gesture-required'],
    ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'],
    viewport: { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: PHONE.scale,
    hasTouch: true,
    isMobile: true,
  });
  // Counts the page's main-loop frames (one game frame each) and the mouse presses the
  // browser makes up from touches, which SDL would take for a second press.
  await context.addInitScript(() => {
    window.tossaroTest = { frames: 0, mouseDowns: 0 };
    window.Module = { postMainLoop: () => window.tossaroTest.frames++ };
    window.addEventListener('mousedown', () => window.tossaroTest.mouseDowns++, true);
  });
  const page = context.pages()[0] || (await context.newPage());
  let trace = [];
  const errors = [];
  page.on('console', (m) => {
    const text = m.text();
    if (text.startsWith('{"frame"')) {
      const line = JSON.parse(text);
      trace.push(line);
      if (line.kind === 'log' && line.level === 'error') errors.push(line.text);
    } else if (m.type() === 'error' && !/favicon/.test(text)) {
      errors.push(text);
    }
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  const cdp = await context.newCDPSession(page);

  const waitFor = async (what, pred, ms = 20000) => {
    const t0 = Date.now();
    while (Date.now() - t0 < ms) {
      const hit = trace.find(pred);
      if (hit) return hit;
      await page.waitForTimeout(20);
    }
    throw new Error(`timed out waiting for ${what}`);
  };
  const frames = () => page.evaluate(() => window.tossaroTest.frames);
  // The game frame that runs next: the first one ran in main(), then one per main-loop frame.
  const untilFrame = (f) =>
    page.waitForFunction((f) => window.tossaroTest.frames + 1 >= f, f, { polling: 'raf', timeout: 60000 });
  const touch = (type, p) =>
    cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 0, radiusX: 4, radiusY: 4, force: 1 }],
    });

  // A finger's tap: down for a few frames, as a person taps (the browser may otherwise hand
  // both ends of the touch to one frame).
  const tap = async (x, y) => {
    await touch('touchStart', { x, y });
    await untilFrame((await frames()) + 4);
    await touch('touchEnd', { x, y });
    await untilFrame((await frames()) + 2);
  };

  // 1. The page and its first frame.
  await page.goto(`${origin}/index.html?trace`);
  await page.waitForFunction(() => window.Module && Module.tossaroFirstFrameMs !== undefined, null, { timeout: 30000 });
  const firstFrame = await page.evaluate(() => Module.tossaroFirstFrameMs);
  check(firstFrame <= FIRST_FRAME_MS, 'first frame within the budget', `${firstFrame} ms after the page load (at most ${FIRST_FRAME_MS})`);
  const level = await waitFor('level01', (l) => l.kind === 'scene' && l.name === 'level01');
  await page.waitForTimeout(300);
  const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, document.documentElement.scrollHeight, window.innerHeight]);
  check(canvas[0] === PHONE.width * PHONE.scale && canvas[1] === PHONE.height * PHONE.scale,
    'the canvas fills the phone at its pixel ratio', `${canvas[0]} x ${canvas[1]} pixels`);
  check(canvas[2] <= canvas[3], 'nothing to scroll', `page ${canvas[2]} px high in a ${canvas[3]} px view`);
  await page.screenshot({ path: join(shotsDir, 'level01-start.png') });
  const colours = await page.evaluate(async (png) => {
    // The screenshot, sampled: a drawn level is more than one flat colour.
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const shot = document.createElement('canvas');
    shot.width = 39; shot.height = 84;
    const g = shot.getContext('2d');
    g.drawImage(image, 0, 0, 39, 84);
    const d = g.getImageData(0, 0, 39, 84).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add((d[i] >> 4) * 256 + (d[i + 1] >> 4) * 16 + (d[i + 2] >> 4));
    return seen.size;
  }, (await readFile(join(shotsDir, 'level01-start.png'))).toString('base64'));
  check(colours > 20, 'the first frame shows the level', `${colours} distinct colours`);

  // 2. Sound waits for the first touch. Headless chromium counts the page as touched from the
  // start, so the sound is held here as a phone's browser holds it before the first gesture.
  const audioBefore = await page.evaluate(async () => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) return 'no audio context';
    await ctx.suspend();
    return ctx.state;
  });
  check(audioBefore === 'suspended', 'the sound is held before the first touch', String(audioBefore));

  // 3. level01's recorded solution, frames counted from the level's load as in the tests.
  const solution = JSON.parse(await readFile(solutionFile, 'utf8'));
  const loaded = level.frame;
  const mouseBefore = await page.evaluate(() => window.tossaroTest.mouseDowns);
  let shotDuringThrow = null;
  // The browser lines touch moves up with its animation frames and sends the rest at once, so
  // each event waits for a game frame of its own after the one before (two frames later at
  // least): the game must see the last move while the finger is down. The throw depends on
  // where the finger went, not on how fast.
  let sentAt = 0;
  for (const ev of solution) {
    await untilFrame(Math.max(loaded + ev.frame, sentAt + 2));
    sentAt = (await frames()) + 1;
    const p = 'wx' in ev ? worldToPage(ev.wx, ev.wy) : screenToPage(ev.x, ev.y);
    const type = { press: 'touchStart', move: 'touchMove', release: 'touchEnd' }[ev.type];
    if (!type) throw new Error(`the solution has an event of type ${ev.type}`);
    await touch(type, p);
    if (ev === solution[solution.length - 1]) shotDuringThrow = sentAt + 18;
  }
  const audioAfter = await page.evaluate(() => Module.SDL2.audioContext.state);
  check(audioAfter === 'running', 'the sound starts with the first touch', audioAfter);
  await untilFrame(shotDuringThrow);
  await page.screenshot({ path: join(shotsDir, 'level01-throw.png') });
  const mouseAfter = await page.evaluate(() => window.tossaroTest.mouseDowns);
  check(mouseAfter === mouseBefore, 'touches make no mouse presses', `${mouseAfter - mouseBefore} mouse presses`);

  const won = await waitFor('the win', (l) => l.kind === 'sound' && l.clip === 'win', 30000)
    .then(() => true, () => false);
  if (!check(won, 'level01 is won with its recorded swipe'))
    console.log(trace.filter((l) => l.frame >= sentAt && l.kind !== 'ad').slice(0, 20).map((l) => JSON.stringify(l)).join('\n'));
  await page.waitForTimeout(1500); // the win card slides in
  await page.screenshot({ path: join(shotsDir, 'level01-win.png') });
  // The win card's next button, the card slid in to its anchor.
  const nextButton = hudButton('HUD/FinishMenu/FinishLevel', { 'HUD/FinishMenu': [0, 0] });
  await tap(nextButton.x, nextButton.y);
  const achieved = await waitFor('the next level', (l) => l.kind === 'analytics' && l.name === 'fb_mobile_level_achieved')
    .catch(() => null);
  const stored = trace.find((l) => l.kind === 'setting' && l.key === 'LevelIndex');
  check(achieved && stored && stored.value === 1, 'the next button stores the progress',
    stored ? JSON.stringify(stored) : 'no LevelIndex write');

  // 4. Hidden, the game stands still and is silent; shown, it goes on.
  const setHidden = (hidden) =>
    page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  await setHidden(true);
  const pause = await waitFor('the pause', (l) => l.kind === 'log' && /pauses/.test(l.text));
  await page.waitForTimeout(1000);
  const audioHidden = await page.evaluate(() => Module.SDL2.audioContext.state);
  const linesWhileHidden = trace.filter((l) => l.frame > pause.frame).length;
  await setHidden(false);
  const resume = await waitFor('the resumption', (l) => l.kind === 'log' && /resumes/.test(l.text));
  await page.waitForTimeout(200);
  const audioShown = await page.evaluate(() => Module.SDL2.audioContext.state);
  check(resume.frame === pause.frame && linesWhileHidden === 0, 'no game frame while the tab is hidden',
    `paused at frame ${pause.frame}, resumed at ${resume.frame}`);
  check(audioHidden === 'suspended' && audioShown === 'running', 'the sound stops while hidden and goes on after',
    `${audioHidden}, then ${audioShown}`);

  // 5. The download budget: every file the page fetched, as the server sent it.
  const resources = await page.evaluate(() =>
    performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
      .map((r) => ({ name: r.name.replace(/^.*\//, ''), sent: r.encodedBodySize, size: r.decodedBodySize })));
  const seen = new Set(); // a file fetched twice (the page's icon) is downloaded once
  const files = resources.filter((r) => !seen.has(r.name) && seen.add(r.name));
  const sent = files.reduce((s, r) => s + r.sent, 0);
  for (const r of files) console.log(`     ${r.name}: ${r.sent} bytes sent (${r.size} unpacked)`);
  check(sent > 0 && sent <= BUDGET_BYTES, 'the download within the budget',
    `${(sent / 1e6).toFixed(2)} MB compressed (at most ${BUDGET_BYTES / 1e6} MB)`);

  // 6. A reload keeps the progress: the boot scene opens the next level.
  await page.waitForFunction(() => Module.tossaroPendingSaves === 0, null, { timeout: 10000 });
  trace = [];
  await page.reload();
  const next = await waitFor('the scene after the reload', (l) => l.kind === 'scene' && l.name !== 'boot')
    .catch(() => null);
  check(next && next.name === secondLevel, 'the progress is kept across a reload',
    next ? `opened ${next.name}, the level after level01` : 'no level');
  await page.waitForTimeout(500);
  await page.screenshot({ path: join(shotsDir, 'second-level-after-reload.png') });

  // 7. The camera button's picture becomes a download.
  await tap(PHONE.width / 2, PHONE.height / 2); // past the level's start menu
  await page.waitForTimeout(1000);
  const download = page.waitForEvent('download', { timeout: 10000 }).catch(() => null);
  const camera = hudButton('HUD/ScreenShot');
  await tap(camera.x, camera.y);
  const saved = await download;
  const shotLine = await waitFor('the picture', (l) => l.kind === 'screenshot').catch(() => null);
  check(saved && shotLine && saved.suggestedFilename() === shotLine.path.replace(/^.*\//, ''),
    'the camera\'s picture is offered as a download',
    saved ? `${saved.suggestedFilename()} (${shotLine && shotLine.path})` : 'no download');

  // 8. The option menu with a finger: the gear, then the menu's sound switch, which is stored
  // and stays off after a reload.
  const gear = hudButton('HUD/SettingGO/SettingButton');
  await tap(gear.x, gear.y);
  await page.waitForTimeout(800); // the menu slides in
  await page.screenshot({ path: join(shotsDir, 'second-level-options.png') });
  const soundSwitch = hudButton('HUD/SettingMenu/Sound', { 'HUD/SettingMenu': [0, 0] });
  await tap(soundSwitch.x, soundSwitch.y);
  const soundOff = await waitFor('the sound switch', (l) => l.kind === 'setting' && l.key === 'Sound')
    .catch(() => null);
  check(soundOff && soundOff.value === 0, 'the option menu\'s sound switch works by touch',
    soundOff ? JSON.stringify(soundOff) : 'no Sound write');
  await page.waitForFunction(() => Module.tossaroPendingSaves === 0, null, { timeout: 10000 });
  trace = [];
  await page.reload();
  await waitFor('the scene after the second reload', (l) => l.kind === 'scene' && l.name !== 'boot').catch(() => null);
  await page.waitForTimeout(300);
  const soundOn = trace.find((l) => l.kind === 'setting' && l.key === 'Sound' && l.value !== 0);
  check(soundOff && !soundOn, 'the switch is kept across a reload (not switched back on)',
    soundOn ? JSON.stringify(soundOn) : '');

  check(errors.length === 0, 'no error on the page', errors.slice(0, 3).join(' | '));
} catch (e) {
  check(false, 'the run', e.message);
} finally {
  if (context) await context.close();
  server.close();
  await rm(profile, { recursive: true, force: true });
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
