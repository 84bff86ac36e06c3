// The browser edition in headless Chromium: node run.mjs SITE EXPECTED [--figures]
//
// Serves SITE (build/web) from 127.0.0.1 on a free port and drives the page
// with puppeteer-core through the visits that lantern-web-frames made
// EXPECTED from with the native rasteriser: every screen is compared with its
// frame pixel for pixel and with its text, and the files of a reading are
// watched in the in-memory file system. Then the page at its edges: 4:3 on a
// full-HD screen, a 640x480 window and a phone walked by taps (the view at
// device pixels against the frame scaled the same way), opened as a file, a
// second visit with the network cut, and axe-core's WCAG 2.1 A and AA checks
// on the title, the menu, the reader and the end. Reports what the page loads, how soon
// the teaser shows, how long the fades take and how idle the page is on the
// menu. With --figures the goals for those are checked as well (the teaser
// within 1 s over 5 loads, fades of 640 +/- 5 ms over 20, under 1% busy);
// without, only generous bounds, so that a loaded machine fails no test.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { createRequire } from "node:module";
import puppeteer from "puppeteer-core";

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

const [siteArgument, expectedArgument, ...flags] = process.argv.slice(2);
if (!siteArgument || !expectedArgument) {
  console.error("usage: node run.mjs SITE EXPECTED [--figures]");
  process.exit(2);
}
const site = path.resolve(siteArgument);
const expected = path.resolve(expectedArgument);
const strictFigures = flags.includes("--figures");
const manifest = JSON.parse(fs.readFileSync(path.join(expected, "manifest.json"), "utf8"));
const { width: Width, height: Height } = manifest;
const LoadBudget = 1_500_000;

// ---- what the checks share

const failures = [];
const figures = {};
function check(what, ok, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures.push(what);
  return ok;
}

// FNV-1a over the bytes; the page computes the same over its canvas.
function hashOf(bytes) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 0x01000193) >>> 0;
  return hash;
}
const frameCache = new Map();
function expectedFrame(name) {
  if (!frameCache.has(name)) {
    const bytes = zlib.gunzipSync(fs.readFileSync(path.join(expected, name)));
    frameCache.set(name, { bytes, hash: hashOf(bytes) });
  }
  return frameCache.get(name);
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- the page's server: the site folder as any static server gives it

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png" };
const served = new Map();  // path -> bytes, for the last load
let serving = true;        // false: the network is cut, every connection dropped
const server = http.createServer((request, response) => {
  if (!serving) {
    request.socket.destroy();
    return;
  }
  const name = decodeURIComponent(new URL(request.url, "http://x").pathname).replace(/^\/$/, "/index.html");
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  const body = fs.readFileSync(file);
  served.set(name, body.length);
  response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                            "Cache-Control": "no-cache" });
  response.end(body);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "lantern-web-profile-"));
const browser = await puppeteer.launch({
  executablePath: process.env.LANTERN_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`],
});

// Before the page's own script: note when the teaser's row first shows on
// the canvas, and catch the first frame drawn in each of the wanted colours.
function instrument(wanted) {
  window.lanternTest = { teaserAt: null, wanted, caught: {}, keydowns: [], copies: 0 };
  let page;
  Object.defineProperty(window, "lanternPage", {
    configurable: true,
    get: () => page,
    set: (value) => {
      page = value;
      page.onFrame = (colours) => {
        const test = window.lanternTest;
        const canvas = document.getElementById("canvas");
        if (test.teaserAt === null) {
          // Row 10 of the screen's 25: anything not black there is the teaser.
          const rowHeight = canvas.height / 25;
          const row = canvas.getContext("2d").getImageData(0, 9 * rowHeight, canvas.width, rowHeight).data;
          for (let i = 0; i < row.length; i += 4) {
            if (row[i] || row[i + 1] || row[i + 2]) { test.teaserAt = performance.now(); break; }
          }
        }
        for (const { name, colours: wanted } of test.wanted) {
          if (name in test.caught || !wanted.every((value, index) => value === colours[index])) continue;
          // Kept as it is: turning it into an array here would hold up the fade it is caught in.
          test.caught[name] = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        }
      };
    },
  });
  addEventListener("keydown", (event) => window.lanternTest.keydowns.push([event.key, event.defaultPrevented]));
  // What the text mirror held at any moment: the teaser's row, the loading banner.
  window.lanternTest.mirrored = { teaser: "", loading: false };
  addEventListener("DOMContentLoaded", () => {
    const text = document.getElementById("text");
    new MutationObserver(() => {
      const rows = text.querySelectorAll("div");
      const seen = window.lanternTest.mirrored;
      if (!seen.teaser && rows[9] && rows[9].textContent.trim()) seen.teaser = rows[9].textContent.trim();
      if (text.textContent.includes("loading article")) seen.loading = true;
    }).observe(text, { subtree: true, childList: true, characterData: true });
  });
  addEventListener("copy", () => { ++window.lanternTest.copies; });
}

async function openPage(query = "?trace", viewport = { width: 1024, height: 768 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on("pageerror", (error) => check(`no error on the page: ${error.message}`, false));
  await page.evaluateOnNewDocument(instrument, manifest.caught.filter((frame) => frame.armedAtStep < 0));
  served.clear();
  await page.goto(`${origin}/${query}`, { waitUntil: "load" });
  return page;
}

async function awaitKeyWait(page, what) {
  try {
    await page.waitForFunction(() => lanternPage.waitingForKey || lanternPage.exitCode !== null,
                               { polling: 10, timeout: 30000 });
    return true;
  } catch (error) {
    return check(`${what}: the program comes to a key wait`, false);
  }
}

// The canvas against the expected frames (any phase of the blink and the cursor).
async function compareCanvas(page, frames, what) {
  const hash = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let value = 0x811c9dc5;
    for (let i = 0; i < data.length; ++i) value = Math.imul(value ^ data[i], 0x01000193) >>> 0;
    return value;
  });
  if (frames.some((name) => expectedFrame(name).hash === hash)) return check(`${what}: the canvas is the native frame`, true);
  const actual = Buffer.from(await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    return Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data);
  }));
  return check(`${what}: the canvas is the native frame`, false, describeDifference(actual, frames));
}

function describeDifference(actual, frames) {
  const { bytes } = expectedFrame(frames[0]);
  let differ = 0, first = -1;
  for (let pixel = 0; pixel < Width * Height; ++pixel) {
    const at = pixel * 4;
    if (actual[at] !== bytes[at] || actual[at + 1] !== bytes[at + 1] || actual[at + 2] !== bytes[at + 2]) {
      if (first < 0) first = pixel;
      ++differ;
    }
  }
  const saved = path.join(os.tmpdir(), `lantern-web-actual-${frames[0].replace(/\.gz$/, "")}`);
  fs.writeFileSync(saved, actual);
  return `${differ} pixels differ, the first at (${first % Width}, ${Math.floor(first / Width)}); the canvas is in ${saved}`;
}

async function compareText(page, rows, what) {
  const shown = await page.evaluate(() =>
      Array.from(document.querySelectorAll("#text div"), (row) => row.textContent.replace(/\n$/, "")));
  const row = shown.findIndex((line, index) => line !== rows[index]);
  return check(`${what}: the text mirror holds the screen's rows`, row < 0,
               row < 0 ? "" : `row ${row + 1}: ${JSON.stringify(shown[row])} for ${JSON.stringify(rows[row])}`);
}

async function press(page, step) {
  if (step.ctrl) await page.keyboard.down("Control");
  await page.keyboard.press(step.press);
  if (step.ctrl) await page.keyboard.up("Control");
}

const issueFiles = (page) => page.evaluate(() => lanternProgram().FS.readdir("/issue").filter((name) => name[0] !== ".").sort());
const Issue = ["LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007", "lantern"];

// The fades in a trace of waits: each run of 64 waits of 10 ms, from the start
// of its first wait to the end of its last.
function fadeDurations(waits) {
  const durations = [];
  let run = [];
  for (const wait of [...waits, [0, 0, 0]]) {
    if (wait[2] === 10) { run.push(wait); continue; }
    for (let first = 0; first + 64 <= run.length; first += 64) durations.push(run[first + 63][1] - run[first][0]);
    run = [];
  }
  return durations;
}

// ---- the reading visit: the whole road, each screen against its frame

const [reading, stopping] = manifest.visits;
const page = await openPage();
figures.loaded = Object.fromEntries(served);
figures.loadedTotal = [...served.values()].reduce((sum, size) => sum + size, 0);

const presentation = await page.evaluate(() => {
  const view = document.getElementById("view");
  const style = getComputedStyle(view);
  return { width: view.width, height: view.height, cssWidth: parseFloat(style.width) * devicePixelRatio,
           focused: document.activeElement.id, keysLine: document.getElementById("keys").textContent,
           keyBar: getComputedStyle(document.getElementById("keybar")).display };
});
check("the picture has a whole-number scale in device pixels", presentation.width % Width === 0 &&
      presentation.height / Height === presentation.width / Width && presentation.cssWidth === presentation.width,
      `${presentation.width}x${presentation.height}`);
check("on a desktop with a keyboard there is no key bar", presentation.keyBar === "none", presentation.keyBar);
check("the screen has the keyboard from the start", presentation.focused === "screen");
check("the line under the canvas names the keys and the focus",
      /F1/.test(presentation.keysLine) && /Ctrl\+C/.test(presentation.keysLine) && /click/i.test(presentation.keysLine));

// axe-core's checks of WCAG 2.1 A and AA on the page as it stands.
async function checkAccessibility(page, what) {
  if (!(await page.evaluate(() => typeof axe !== "undefined"))) await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => {
    const found = await axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] } });
    return found.violations.map((each) => `${each.id} (${each.nodes.map((node) => node.target.join(" ")).join(", ")})`);
  });
  check(`${what}: axe-core finds no WCAG 2.1 A or AA violation`, violations.length === 0, violations.join("; "));
}

// Selects the first row of the mirror, as a user's drag would.
const selectARow = (page) => page.evaluate(() => {
  const row = document.querySelector("#text div");
  const range = document.createRange();
  range.selectNodeContents(row);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  return !getSelection().isCollapsed;
});
const selectionGone = (page) => page.evaluate(() => getSelection().isCollapsed || getSelection().rangeCount === 0);
const whereSaid = (page) => page.evaluate(() => document.getElementById("where").textContent);

let initialFiles = null;
let selectedBefore = null;  // the key a selection was made before
let whereBefore = null;     // what the page said of the bar before Down in the list
const ListDownStep = 10;
for (const [index, step] of reading.steps.entries()) {
  const what = `reading, before ${step.ctrl ? "Ctrl+" : ""}${step.press} (step ${index})`;
  if (!(await awaitKeyWait(page, what))) break;
  if (selectedBefore) {
    check(`a selection is cleared by the change of screen after ${selectedBefore}`, await selectionGone(page));
    selectedBefore = null;
  }
  if (index === ListDownStep + 1) {
    const said = await whereSaid(page);
    const title = said.replace(/^Bar on: /, "");
    check("after Down in the list the page names the title under the bar",
          said !== whereBefore && title.length > 3 && step.text.some((row) => row.includes(title)),
          `${JSON.stringify(whereBefore)} then ${JSON.stringify(said)}`);
  }
  if (index === ListDownStep) whereBefore = await whereSaid(page);
  if (index === 0) {
    initialFiles = await issueFiles(page);
    const seen = await page.evaluate(() => lanternTest.mirrored);
    check("the text mirror held the teaser", seen.teaser.length > 10, JSON.stringify(seen.teaser));
    await checkAccessibility(page, "the title");
  }
  if (index === 4) await checkAccessibility(page, "the menu");
  await compareCanvas(page, step.frames, what);
  await compareText(page, step.text, what);
  if (index === 12) {
    // The reader is up: the copy and the text it pulled out lie beside the archive.
    const files = await issueFiles(page);
    check("during a reading the copy and its text are in the file system",
          JSON.stringify(files) === JSON.stringify([...Issue, "LANTERN3.EXE", "blocks.txt"].sort()), files.join(" "));
    // The reader's fifteen lines, selected and copied as text, stay the program's to keep.
    const selected = await page.evaluate(() => {
      const rows = document.querySelectorAll("#text div");
      const range = document.createRange();
      range.setStart(rows[6], 0);
      range.setEnd(rows[20].firstChild, rows[20].firstChild.length - 1);  // up to the row's line feed
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return getSelection().toString();
    });
    check("the reader's 15 lines select as text", selected === step.text.slice(6, 21).join("\n"),
          JSON.stringify(selected.slice(0, 120)));
    await page.keyboard.down("Control");
    await page.keyboard.press("c");
    await page.keyboard.up("Control");
    const afterCopy = await page.evaluate(() => ({ copies: lanternTest.copies, exit: lanternPage.exitCode,
                                                   waiting: lanternPage.waitingForKey }));
    check("Ctrl+C over selected text copies it and leaves the program running",
          afterCopy.copies === 1 && afterCopy.exit === null && afterCopy.waiting, JSON.stringify(afterCopy));
    await page.evaluate(() => getSelection().removeAllRanges());
  }
  if (index === 13) {
    const said = await whereSaid(page);
    check("in the reader the page says which lines are shown", /^Lines \d+ to \d+ of \d+/.test(said), JSON.stringify(said));
    check("the text mirror held the loading banner", (await page.evaluate(() => lanternTest.mirrored.loading)));
    await checkAccessibility(page, "the reader");
  }
  if ((step.press === "F1" || step.press === "PageDown") && !selectedBefore) {
    if (await selectARow(page)) selectedBefore = step.press;
  }
  if (index === 15) {
    const files = await issueFiles(page);
    check("a reading leaves no file behind", JSON.stringify(files) === JSON.stringify(initialFiles), files.join(" "));
  }
  if (step.press === "F1" && figures.fadeBusy === undefined) {
    // The main thread's share of a change of screen (two fades and the page drawn between).
    const before = await page.metrics();
    await press(page, step);
    await awaitKeyWait(page, what);
    const after = await page.metrics();
    figures.fadeBusy = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
    continue;
  }
  for (const frame of manifest.caught.filter((each) => each.armedAtStep === index)) {
    await page.evaluate((name, colours) => { lanternTest.wanted.push({ name, colours }); }, frame.name, frame.colours);
  }
  await press(page, step);
}
await page.waitForFunction(() => lanternPage.exitCode !== null, { polling: 20, timeout: 30000 }).catch(() => {});
const ended = await page.evaluate(() => ({ code: lanternPage.exitCode, status: document.getElementById("status").textContent,
                                          restart: !document.getElementById("restart").hidden }));
check("q ends the program with exit code 0", ended.code === reading.exitCode, String(ended.code));
check("the page says in words that the program ended and offers to start again",
      ended.status === "The reader has ended." && ended.restart, ended.status);
await compareCanvas(page, reading.last.frames, "the end screen");
// The end screen's cursor blinks on: the picture is drawn still.
const framesAtEnd = await page.evaluate(() => lanternPage.frames);
await sleep(800);
check("after the end the picture keeps drawing", (await page.evaluate(() => lanternPage.frames)) > framesAtEnd);
await checkAccessibility(page, "after the end");

// The teaser fully up, and the fade to the articles list halfway down.
const caught = await page.evaluate(() =>
    Object.fromEntries(Object.entries(lanternTest.caught).map(([name, data]) => [name, Array.from(data)])));
for (const frame of manifest.caught) {
  if (!check(`the ${frame.name} frame's colours come up on the canvas`, frame.name in caught)) continue;
  const bytes = Buffer.from(caught[frame.name]);
  const same = frame.frames.some((name) => expectedFrame(name).hash === hashOf(bytes));
  check(`the ${frame.name}: the canvas is the native frame`, same, same ? "" : describeDifference(bytes, frame.frames));
}
const keydowns = await page.evaluate(() => lanternTest.keydowns);
for (const key of ["F1", "Backspace"]) {
  const seen = keydowns.filter(([name]) => name === key);
  check(`${key} is the program's, not the browser's`, seen.length > 0 && seen.every(([, prevented]) => prevented));
}
check("the page is still where it was", page.url() === `${origin}/?trace`, page.url());

const trace = await page.evaluate(() => ({ teaserAt: lanternTest.teaserAt, waits: lanternPage.waits }));
const fades = fadeDurations(trace.waits);
figures.teaserMs = [trace.teaserAt];
figures.fadeMs = fades;

// ---- started again: the menu left alone, then Ctrl+C

await page.click("#restart");
await page.waitForFunction(() => lanternPage.exitCode === null && lanternProgram() !== null, { timeout: 10000 });
check("Start again gives the screen the keyboard", await page.evaluate(() => document.activeElement.id === "screen"));
for (const [index, step] of stopping.steps.entries()) {
  const what = `stopping, before ${step.ctrl ? "Ctrl+" : ""}${step.press} (step ${index})`;
  if (!(await awaitKeyWait(page, what))) break;
  await compareCanvas(page, step.frames, what);
  if (step.ctrl && step.press === "c") {
    // Idle on the main menu: nothing blinks, so nothing should run.
    const framesBefore = await page.evaluate(() => lanternPage.frames);
    const before = await page.metrics();
    await sleep(10000);
    const after = await page.metrics();
    figures.idleBusy = (after.TaskDuration - before.TaskDuration) / ((after.Timestamp - before.Timestamp) || 10);
    figures.idleFrames = (await page.evaluate(() => lanternPage.frames)) - framesBefore;
    check("idle on the menu the page draws nothing", figures.idleFrames === 0, `${figures.idleFrames} frames`);
  }
  await press(page, step);
}
await page.waitForFunction(() => lanternPage.exitCode !== null, { polling: 20, timeout: 30000 }).catch(() => {});
const stopped = await page.evaluate(() => ({ code: lanternPage.exitCode, status: document.getElementById("status").textContent }));
check("Ctrl+C ends the program with exit code 255", stopped.code === stopping.exitCode && stopped.code === 255,
      String(stopped.code));
check("the page says the program was stopped with Ctrl-Break", /Ctrl-Break/.test(stopped.status), stopped.status);
await compareCanvas(page, stopping.last.frames, "after Ctrl+C");
await page.close();

// ---- a 640x480 window: the picture shrunk, sharp-bilinear, no letter broken

// Nearest neighbour to Width x Height, the way letters break.
function nearest(bytes, toWidth, toHeight) {
  const out = new Float64Array(toWidth * toHeight * 3);
  for (let y = 0; y < toHeight; ++y) {
    for (let x = 0; x < toWidth; ++x) {
      const from = (Math.floor((y + 0.5) * Height / toHeight) * Width + Math.floor((x + 0.5) * Width / toWidth)) * 4;
      for (let c = 0; c < 3; ++c) out[(y * toWidth + x) * 3 + c] = bytes[from + c];
    }
  }
  return out;
}
const meanDifference = (a, b) => a.reduce((sum, value, i) => sum + Math.abs(value - b[i]), 0) / a.length;
// Sharp-bilinear as the page draws it: the frame enlarged dot by dot by the
// whole numbers that fit, then filtered linearly (pixel centres, edges
// clamped) to toWidth x toHeight.
function sharpBilinear(bytes, toWidth, toHeight) {
  const across = Math.max(1, Math.floor(toWidth / Width)), down = Math.max(1, Math.floor(toHeight / Height));
  const fromWidth = Width * across, fromHeight = Height * down;
  const at = (x, y, c) => bytes[(Math.floor(y / down) * Width + Math.floor(x / across)) * 4 + c];
  const out = new Float64Array(toWidth * toHeight * 3);
  for (let y = 0; y < toHeight; ++y) {
    const sy = Math.min(Math.max((y + 0.5) * fromHeight / toHeight - 0.5, 0), fromHeight - 1);
    const y0 = Math.floor(sy), y1 = Math.min(y0 + 1, fromHeight - 1), fy = sy - y0;
    for (let x = 0; x < toWidth; ++x) {
      const sx = Math.min(Math.max((x + 0.5) * fromWidth / toWidth - 0.5, 0), fromWidth - 1);
      const x0 = Math.floor(sx), x1 = Math.min(x0 + 1, fromWidth - 1), fx = sx - x0;
      for (let c = 0; c < 3; ++c) {
        const top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx;
        const bottom = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
        out[(y * toWidth + x) * 3 + c] = top * (1 - fy) + bottom * fy;
      }
    }
  }
  return out;
}

// The view (the picture at device pixels) against the native frame scaled
// the same way, within the rounding of the browser's filter (under one level
// of 255 on average), where nearest neighbour, which breaks letters, is
// several times as far.
async function compareView(page, frame, what) {
  const shown = await page.evaluate(() => {
    const view = document.getElementById("view");
    const data = view.getContext("2d").getImageData(0, 0, view.width, view.height).data;
    const rgb = new Array(view.width * view.height * 3);
    for (let i = 0, j = 0; i < data.length; i += 4) {
      rgb[j++] = data[i];
      rgb[j++] = data[i + 1];
      rgb[j++] = data[i + 2];
    }
    return { width: view.width, height: view.height, rgb };
  });
  const { bytes } = expectedFrame(frame);
  const same = sharpBilinear(bytes, shown.width, shown.height);
  const filtered = meanDifference(Float64Array.from(shown.rgb), same);
  const broken = meanDifference(nearest(bytes, shown.width, shown.height), same);
  check(`${what}: the view is the native frame scaled sharp-bilinear`, filtered < 1 && filtered < broken / 4,
        `${shown.width}x${shown.height}: ${filtered.toFixed(2)} off on average, nearest neighbour ${broken.toFixed(2)}`);
  return shown;
}

const small = await openPage("", { width: 640, height: 480 });
if (await awaitKeyWait(small, "in 640x480")) {
  const shown = await compareView(small, reading.steps[0].frames[0], "in 640x480, the title");
  check("in 640x480 the picture is shrunk to the window", shown.width <= 640, String(shown.width));
}
await small.close();

// ---- the 4:3 picture, on a full-HD screen: as high as the room under the lines

const tall = await openPage("?aspect=4:3", { width: 1920, height: 1080 });
const stretched = await tall.evaluate(() => {
  const view = document.getElementById("view");
  const style = getComputedStyle(view);
  let below = 0;
  for (let line = document.getElementById("screen").nextElementSibling; line; line = line.nextElementSibling) {
    if (line.tagName !== "SCRIPT" && !line.classList.contains("hidden")) {
      below += line.getBoundingClientRect().height + parseFloat(getComputedStyle(line).marginTop);
    }
  }
  return { width: parseFloat(style.width), height: parseFloat(style.height), room: innerHeight - below,
           box: document.getElementById("aspect").checked };
});
check("?aspect=4:3 stretches the picture to 4:3", stretched.box && Math.abs(stretched.width / stretched.height - 4 / 3) < 1e-2,
      `${stretched.width}x${stretched.height}`);
check("4:3 at 1920x1080 fills the height", stretched.height >= stretched.room - 2 && stretched.height > 900,
      `${stretched.height} of ${stretched.room}`);
if (await awaitKeyWait(tall, "4:3 at 1920x1080")) {
  await compareView(tall, reading.steps[0].frames[0], "4:3 at 1920x1080, the title");
}
await tall.close();

// ---- opened as a file: the page says it must be served

const asFile = await browser.newPage();
await asFile.goto(`file://${path.join(site, "index.html")}`, { waitUntil: "load" });
const fileMessage = await asFile.evaluate(() => {
  const served = document.getElementById("served");
  return served.hidden ? "" : served.textContent;
});
check("opened from file:// the page says it must be served, and how", /served/.test(fileMessage) &&
      fileMessage.includes("./scripts/web.sh serve"), JSON.stringify(fileMessage));
await asFile.close();

// ---- a phone: 390x844 at 3 device pixels a dot, touch only; the reading road by taps

const phone = await browser.newPage();
await phone.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
                      userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
phone.on("pageerror", (error) => check(`no error on the phone: ${error.message}`, false));
await phone.evaluateOnNewDocument(instrument, []);
await phone.goto(`${origin}/`, { waitUntil: "load" });
const keyNames = { Enter: "Enter", ArrowDown: "ArrowDown", ArrowUp: "ArrowUp", F1: "F1", PageDown: "PageDown",
                   Escape: "Escape" };
const layout = await phone.evaluate(() => {
  const view = document.getElementById("view").getBoundingClientRect();
  const bar = document.getElementById("keybar").getBoundingClientRect();
  return { barShown: getComputedStyle(document.getElementById("keybar")).display !== "none",
           viewBottom: view.bottom, viewWidth: view.width, barTop: bar.top, width: innerWidth };
});
check("on a phone the key bar is under the picture, which fits the width",
      layout.barShown && layout.barTop >= layout.viewBottom && Math.abs(layout.viewWidth - layout.width) < 1,
      JSON.stringify(layout));
for (const [index, step] of reading.steps.entries()) {
  const what = `by taps, before ${step.press} (step ${index})`;
  if (!(await awaitKeyWait(phone, what))) break;
  await compareCanvas(phone, step.frames, what);
  if ([0, 4, 12].includes(index)) await compareView(phone, step.frames[0], what);
  const size = await phone.evaluate(() => {
    const view = document.getElementById("view");
    return { width: view.width, css: view.getBoundingClientRect().width };
  });
  if (index === 0) {
    check("on a phone the picture is drawn at device pixels", Math.abs(size.width - size.css * 3) < 1.5,
          `${size.width} for ${size.css} CSS pixels`);
  }
  if (keyNames[step.press]) {
    await phone.tap(`#keybar button[data-key="${keyNames[step.press]}"]`);
  } else if (step.press === "Backspace") {
    await phone.tap("#letters");
    await phone.keyboard.press("Backspace");
  } else {
    await phone.tap("#letters");
    await phone.keyboard.type(step.press);  // the device's keyboard types into the focused field
  }
}
await phone.waitForFunction(() => lanternPage.exitCode !== null, { polling: 20, timeout: 30000 }).catch(() => {});
check("by taps alone the reading road ends as with keys", (await phone.evaluate(() => lanternPage.exitCode)) === 0);
await phone.close();

// ---- a second visit with the network cut: the service worker's copy answers

const first = await openPage("");
await first.evaluate(() => navigator.serviceWorker.ready.then(() => true));
await first.close();
serving = false;
const offline = await browser.newPage();
await offline.setOfflineMode(true);
await offline.evaluateOnNewDocument(instrument, []);
let reached = false;
try {
  await offline.goto(`${origin}/`, { waitUntil: "load", timeout: 15000 });
  reached = await awaitKeyWait(offline, "offline");
} catch (error) {
  reached = false;
}
check("a second visit without the network reaches the title", reached);
await offline.close();
serving = true;

// ---- more loads for the teaser's figure

for (let load = 1; load < (strictFigures ? 5 : 1); ++load) {
  const again = await openPage();
  await again.waitForFunction(() => lanternTest.teaserAt !== null, { polling: 20, timeout: 10000 }).catch(() => {});
  figures.teaserMs.push(await again.evaluate(() => lanternTest.teaserAt));
  await again.close();
}

// ---- the figures

const teaser = median(figures.teaserMs);
const fade = median(figures.fadeMs);
console.log("\nfigures:");
for (const [name, size] of Object.entries(figures.loaded)) console.log(`  loaded ${name}: ${size} bytes`);
console.log(`  loaded in all: ${figures.loadedTotal} bytes (at most ${LoadBudget})`);
console.log(`  teaser on the canvas after navigation: median ${teaser.toFixed(1)} ms of ${figures.teaserMs.length} loads ` +
            `(${figures.teaserMs.map((t) => t.toFixed(1)).join(", ")})`);
console.log(`  fade of 64 steps: median ${fade.toFixed(2)} ms of ${fades.length}, ` +
            `from ${Math.min(...fades).toFixed(2)} to ${Math.max(...fades).toFixed(2)} ms`);
console.log(`  opening the menu's help (two fades): main thread busy ${(figures.fadeBusy * 100).toFixed(1)}% of the time`);
console.log(`  idle on the menu: main thread busy ${(figures.idleBusy * 100).toFixed(3)}% of 10 s, ` +
            `${figures.idleFrames} frames drawn`);

check("everything the page loads fits the budget", figures.loadedTotal <= LoadBudget, `${figures.loadedTotal} bytes`);
check("the visit holds at least 20 fades", fades.length >= 20, String(fades.length));
if (strictFigures) {
  check("the teaser is on the canvas within 1 s (median of 5)", figures.teaserMs.length === 5 && teaser <= 1000);
  check("a fade takes 640 +/- 5 ms (median of 20 or more)", Math.abs(fade - 640) <= 5);
  check("idle on the menu the main thread is busy under 1%", figures.idleBusy < 0.01);
} else {
  check("the teaser comes up (within 5 s)", teaser <= 5000);
  check("a fade takes about 640 ms (within 60 ms)", Math.abs(fade - 640) <= 60);
  check("idle on the menu the page stays nearly still (under 5% busy)", figures.idleBusy < 0.05);
}

await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
console.log(failures.length ? `\n${failures.length} checks failed` : "\nall checks passed");
process.exit(failures.length ? 1 : 0);
