// Figures of the real program, taken only by bench/desktop.sh (ORVANE_BENCH_OUT): start to the
// first answered command of the main page, the round trip of a command, and memory (PSS of every
// process of the program) with the three windows at rest and after a scripted half-day, each
// beside the floor (bench/floor.cpp: three related WebKitGTK views of an empty page on our
// scheme), with the engine compositing and without. ORVANE_BENCH_SMOKE=1: one run of each and
// a few dictations, to show the benchmark still runs; no figure is held to its goal either way.
import { appendFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";

import { repoRoot, waitFor, type Process } from "../../../scripts/harness/app";
import {
  anonymousKiB,
  commandName,
  processTree,
  pssKiB,
  startTimeMs,
} from "../../../scripts/harness/proc";
import { Driver, type Session } from "../../../scripts/harness/webdriver";
import {
  landing,
  mainPageReady,
  pageAnonymousId,
  ServiceView,
  startDictationProgram,
  startTestService,
  startTestWindow,
  TestMic,
  xdotool,
} from "./dictation-support";
import { programHomes, removeHome } from "./support";

const out = process.env.ORVANE_BENCH_OUT;
const smoke = process.env.ORVANE_BENCH_SMOKE === "1";
const report = (line: string) => appendFileSync(out!, line + "\n");
const floorBinary = resolve(
  process.env.ORVANE_BUILD ?? resolve(repoRoot, "build"),
  "bench/orvane_floor",
);

const RUNS = smoke ? 1 : 3;
// The smoke run makes one short half-day: it shows the scenario runs, not how memory grows.
const DICTATIONS = smoke ? [2] : [50, 100];
const DOCUMENTS = smoke ? 1 : 5;
const HOME_SECONDS = smoke ? 3 : 30;
const MODES = [
  { name: "composited", env: {} },
  {
    name: "without compositing",
    env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" },
  },
] as const;
type Mode = (typeof MODES)[number];

interface Memory {
  name: string;
  kib: number;
  /** What PSS does not split with other programs mapping the same libraries. */
  anonKib: number;
}

const mib = (memory: Memory[]) =>
  memory.reduce((sum, p) => sum + p.kib, 0) / 1024;
const anonMib = (memory: Memory[]) =>
  memory.reduce((sum, p) => sum + p.anonKib, 0) / 1024;
const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[values.length >> 1]!;

/** PSS of `pid` and every process below it. */
const memoryOf = (pid: number): Memory[] =>
  processTree(pid).map((p) => ({
    name: commandName(p),
    kib: pssKiB(p),
    anonKib: anonymousKiB(p),
  }));

/**
 * The memory once the pages have settled: the PSS within 1 % for 3 s (at least 3 s, at most
 * 60 s). Under load the pages take longer to load, so a fixed wait would measure them half drawn.
 */
async function settledMemory(pid: number): Promise<Memory[]> {
  const samples: number[] = [];
  const deadline = Date.now() + 60_000;
  for (;;) {
    const memory = memoryOf(pid);
    samples.push(mib(memory));
    const last = samples.slice(-7);
    if (last.length === 7 && Math.max(...last) <= 1.01 * Math.min(...last))
      return memory;
    if (Date.now() > deadline) return memory;
    await new Promise((r) => setTimeout(r, 500));
  }
}

interface Start {
  driver: Driver;
  page: Session;
  program: number;
  answeredMs: number;
  memory: Memory[];
}

// Starts `binary` under the driver: the page's clock tells when the first call came back; PSS of
// every process of the program once the three pages have loaded and settled.
async function measure(
  env: NodeJS.ProcessEnv,
  binary?: string,
): Promise<Start> {
  const driver = await Driver.start([], env, binary);
  const page = driver.session;
  const answeredAt = await page.executeAsync<number>(
    `const done = arguments[0];
     const attempt = () => window.__ORVANE__.invoke("get_app_info").then(() => done(Date.now()), () => setTimeout(attempt, 1));
     attempt();`,
  );
  // The driver's one child.
  const program = processTree(driver.process.pid)[1];
  expect(program).toBeDefined();
  if (!binary) await mainPageReady(page);
  const memory = await settledMemory(program!);
  return {
    driver,
    page,
    program: program!,
    answeredMs: answeredAt - startTimeMs(program!),
    memory,
  };
}

function reportMemory(what: string, memory: Memory[]): void {
  report(
    `${what.padEnd(44)}${mib(memory).toFixed(1).padStart(6)} MiB over ${memory.length} processes (anonymous ${anonMib(memory).toFixed(1)})`,
  );
  for (const p of memory)
    report(
      `    ${p.name.padEnd(20)} ${(p.kib / 1024).toFixed(1).padStart(6)} MiB (anonymous ${(p.anonKib / 1024).toFixed(1)})`,
    );
}

// What each window holds at rest (the first composited run).
let atRest: string[] = [];
// The floor at rest of each mode, the reference of every memory ratio.
const floorAtRest = new Map<Mode["name"], number>();

describe.skipIf(!out)("desktop figures", () => {
  it(
    "measures the program and the floor at rest, with and without compositing",
    async () => {
      for (const mode of MODES) {
        const floors: Start[] = [];
        const programs: Start[] = [];
        for (let run = 0; run < RUNS; run++) {
          const floor = await measure(mode.env, floorBinary);
          await floor.driver.stop();
          floors.push(floor);
          const home = mkdtempSync(join(tmpdir(), "orvane-figures-"));
          const app = await measure({ ...mode.env, ...programHomes(home) });
          try {
            if (run === 0 && mode === MODES[0]) {
              await startFigures(app, floor);
              atRest = await holdings(app.page);
            }
          } finally {
            await app.driver.stop();
            removeHome(home);
          }
          programs.push(app);
        }
        // The run of the median program figure, and the floor's median.
        const app = programs.find(
          (p) => mib(p.memory) === median(programs.map((q) => mib(q.memory))),
        )!;
        const floor = floors.find(
          (f) => mib(f.memory) === median(floors.map((g) => mib(g.memory))),
        )!;
        floorAtRest.set(mode.name, mib(floor.memory));
        const runs = RUNS === 1 ? "one run" : `median of ${RUNS} runs`;
        reportMemory(`memory at rest, ${mode.name} (${runs})`, app.memory);
        if (mode === MODES[0]) atRest.forEach(report);
        reportMemory(`    the floor`, floor.memory);
        report(
          `    ratio to the floor                      ${(mib(app.memory) / mib(floor.memory)).toFixed(2)} (goal ≤ 1.4)` +
            (RUNS > 1
              ? `; runs ${programs.map((p) => mib(p.memory).toFixed(1)).join(", ")} / floor ${floors.map((f) => mib(f.memory).toFixed(1)).join(", ")} MiB`
              : ""),
        );
      }
    },
    (smoke ? 6 : 20) * 60_000,
  );

  it(
    "measures the program after a half-day of use, with 50 and with 100 dictations",
    async () => {
      // In the smoke run one mode is enough to show the scenario still runs.
      for (const mode of smoke ? MODES.slice(0, 1) : MODES) {
        const after: Memory[][] = [];
        for (const dictations of DICTATIONS) {
          const figures = await halfDay(mode, dictations);
          after.push(figures.home);
          const floor = floorAtRest.get(mode.name);
          const ratio = (m: number) =>
            floor ? `${(m / floor).toFixed(2)} × the floor at rest` : "";
          reportMemory(
            `memory after the half-day, ${mode.name}, ${dictations} dictations`,
            figures.used,
          );
          figures.held.forEach(report);
          if (figures.lost)
            report(
              `    dictations that brought no text         ${figures.lost}`,
            );
          report(
            `    ratio                                   ${ratio(mib(figures.used))} (goal ≤ 1.6)`,
          );
          report(
            `    after ${HOME_SECONDS} s on the home page            ${mib(figures.home).toFixed(1).padStart(6)} MiB (anonymous ${anonMib(figures.home).toFixed(1)}), ${ratio(mib(figures.home))} (goal ≤ 1.6)`,
          );
        }
        const growth = (of: (memory: Memory[]) => number) =>
          (((of(after[1]!) - of(after[0]!)) / of(after[0]!)) * 100).toFixed(1);
        if (after.length === 2)
          report(
            `    ${DICTATIONS[1]} dictations against ${DICTATIONS[0]}, ${mode.name}          ${growth(mib)} % (goal ≤ 5 %); anonymous ${growth(anonMib)} %`,
          );
      }
    },
    (smoke ? 10 : 60) * 60_000,
  );
});

/** Start to the start log line and to the first answer, beside the floor's; the round trip. */
async function startFigures(app: Start, floor: Start): Promise<void> {
  const { driver, page } = app;
  await driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
  const line = /^(\S+Z)\s+INFO.*Vantrel Orvane démarré avec succès/m.exec(
    driver.process.stdout,
  )!;
  report(
    `start to the start log line       ${Date.parse(line[1]!) - startTimeMs(app.program)} ms (10 ms resolution)`,
  );
  report(
    `start to first answered command   ${app.answeredMs} ms (driver attach included)`,
  );
  report(`    floor                          ${floor.answeredMs} ms`);
  report(
    `    ratio to the floor             ${(app.answeredMs / floor.answeredMs).toFixed(2)} (goal ≤ 1.2)`,
  );
  const trips = await page.executeAsync<number[]>(
    `const done = arguments[0];
     (async () => {
       const times = [];
       for (let i = 0; i < 1000; i++) {
         const t = performance.now();
         await window.__ORVANE__.invoke("get_app_info");
         times.push(performance.now() - t);
       }
       done(times);
     })();`,
  );
  const sorted = [...trips].sort((a, b) => a - b);
  const at = (q: number) =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  const mean = trips.reduce((s, t) => s + t, 0) / trips.length;
  report(
    `IPC round trip over 1000 calls    p50 ${at(0.5).toFixed(3)} ms  p99 ${at(0.99).toFixed(3)} ms  mean ${mean.toFixed(3)} ms`,
  );
}

const PAGES = [
  "/documents",
  "/history",
  "/dictionary",
  "/templates",
  "/shortcuts",
  "/remote",
  "/settings",
  "/",
];

async function go(page: Session, path: string): Promise<void> {
  await page.execute(
    `history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));`,
    [path],
  );
}

/** Whether `promise` settles within `ms`. */
function within(promise: Promise<unknown>, ms: number): Promise<boolean> {
  return Promise.race([
    promise.then(() => true),
    new Promise<boolean>((r) => setTimeout(() => r(false), ms)),
  ]);
}

function element(page: Session, selector: string): Promise<string> {
  return waitFor(`${selector} on the page`, () =>
    page.findElement(selector).catch(() => undefined),
  );
}

/**
 * A scripted half-day against the local service: every page visited, `dictations` push-to-talk
 * dictations into the GTK test window, documents opened and edited, one consultation in the
 * widget; the memory after it, then after the same time on the home page.
 */
async function halfDay(
  mode: Mode,
  dictations: number,
): Promise<{ used: Memory[]; held: string[]; home: Memory[]; lost: number }> {
  let lost = 0;
  const mic = TestMic.start();
  const home = mkdtempSync(join(tmpdir(), "orvane-half-day-"));
  const service = await startTestService();
  const view = new ServiceView(service);
  let driver: Driver | undefined;
  let window: Process | undefined;
  try {
    driver = await startDictationProgram(service, mic, home, { ...mode.env });
    const page = driver.session;
    const program = processTree(driver.process.pid)[1]!;
    await mainPageReady(page);
    await pageAnonymousId(page);

    for (const path of PAGES) {
      await go(page, path);
      await waitFor(`${path} drawn`, async () =>
        (await page.execute<number>(
          `return document.querySelector("main")?.textContent.length ?? 0;`,
        )) > 0
          ? true
          : undefined,
      );
      await new Promise((r) => setTimeout(r, 500));
    }

    window = await startTestWindow();
    for (let i = 1; i <= dictations; i++) {
      const text = `Essai ${i}.`;
      await view.script(text);
      const landed = landing(window, text);
      const before = new Set(
        (await view.recordings()).map((r) => r.session_id),
      );
      xdotool("keydown", "ctrl+alt+d");
      try {
        // Held until the service has a second of audio: on a loaded machine the start alone
        // may take longer than a fixed hold.
        await waitFor(`dictation ${i}'s audio at the service`, async () =>
          (await view.recordings()).find(
            (r) => !before.has(r.session_id) && r.acked_through >= 4,
          ),
        );
      } finally {
        xdotool("keyup", "d", "alt", "ctrl");
      }
      // A dictation lost on a loaded machine is counted, not fatal: the memory figure is what
      // the scenario leaves; only a scenario that mostly fails cannot be measured.
      if (
        !(await within(landed, 30_000)) &&
        ++lost > Math.max(2, dictations / 5)
      )
        throw new Error(
          `${lost} of ${i} dictations brought no text into the entry`,
        );
      // The paste gives the clipboard back 80 ms after the target's last request.
      await new Promise((r) => setTimeout(r, 300));
    }

    for (let i = 1; i <= DOCUMENTS; i++) {
      await go(page, "/");
      await page.click(await element(page, "header button"));
      await waitFor("a new document's page", async () =>
        /\/documents\/[^/]+$/.test(await page.url()) &&
        !(await page.url()).endsWith("/new")
          ? true
          : undefined,
      );
      const editor = await element(page, ".orvane-doc-content");
      await page.click(editor);
      await page.sendKeys(
        editor,
        `Compte rendu ${i} : patient revu, examen normal.`,
      );
      // Past the 800 ms autosave.
      await new Promise((r) => setTimeout(r, 1500));
    }

    await consultation(page, view, mic);

    const used = await settledMemory(program);
    const held = await holdings(page);
    await go(page, "/");
    await new Promise((r) => setTimeout(r, HOME_SECONDS * 1000));
    return { used, held, home: await settledMemory(program), lost };
  } finally {
    await window?.stop();
    await driver?.stop();
    await service.stop();
    mic.stop();
    removeHome(home);
  }
}

/**
 * What each window holds, as its page sees it: elements, running animations, pictures decoded
 * larger than drawn.
 */
async function holdings(page: Session): Promise<string[]> {
  const lines: string[] = [];
  const handles = await page.windowHandles();
  let first: string | undefined;
  for (const handle of handles) {
    await page.switchToWindow(handle);
    const held = await page.execute<{
      view: string;
      visible: string;
      elements: number;
      running: string[];
      pictures: string[];
    }>(
      `return {
         view: new URLSearchParams(location.search).get("view") ?? "main",
         visible: document.visibilityState,
         elements: document.getElementsByTagName("*").length,
         running: document.getAnimations().filter((a) => a.playState === "running")
           .map((a) => (a.animationName ?? a.transitionProperty ?? "script") + " on " + (a.effect?.target?.className?.baseVal ?? a.effect?.target?.className ?? "?").toString().slice(0, 40)),
         pictures: [...document.images].filter((i) => i.naturalWidth > 2 * i.width)
           .map((i) => i.src.split("/").pop() + " " + i.naturalWidth + "×" + i.naturalHeight + " drawn " + i.width + "×" + i.height),
       };`,
    );
    if (held.view === "main") first = handle;
    lines.push(
      `    ${held.view.padEnd(15)} ${held.visible.padEnd(8)} ${String(held.elements).padStart(5)} elements, ${held.running.length} animations running${held.running.length ? ": " + held.running.join(", ") : ""}${held.pictures.length ? "; decoded larger than drawn: " + held.pictures.join(", ") : ""}`,
    );
  }
  if (first) await page.switchToWindow(first);
  return lines;
}

/** One consultation in the widget: started, a few seconds of the microphone, finished, delivered. */
async function consultation(
  page: Session,
  view: ServiceView,
  mic: TestMic,
): Promise<void> {
  const handles = new Map<string, string>();
  for (const handle of await page.windowHandles()) {
    await page.switchToWindow(handle);
    const search = await page.execute<string>("return location.search;");
    handles.set(new URLSearchParams(search).get("view") ?? "main", handle);
  }
  try {
    await page.switchToWindow(handles.get("ambient-widget")!);
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    await page.click(
      await element(page, 'button[aria-label="Démarrer l’écoute ambiante"]'),
    );
    const recording = await waitFor(
      "the consultation at the service",
      async () =>
        (await view.recordings()).find((r) => !before.has(r.session_id)),
    );
    await view.service.control("POST", "/transcripts", {
      session_id: recording.session_id,
      text: "Le patient tousse depuis trois jours, sans fièvre. Repos et hydratation.",
    });
    await mic.play(3).exited;
    await page.click(
      await element(page, '[data-testid="ambient-widget-finish"]'),
    );
    // The widget tells where the observation went: inserted into the main window's open
    // document, proposed there, or sent to it (no document open, as here).
    const delivered = [
      "Observation insérée",
      "Observation proposée dans le document",
      "Observation envoyée à Orvane",
    ];
    await waitFor(
      "the observation delivered",
      async () => {
        const text = await page.execute<string>(
          "return document.body.textContent;",
        );
        return delivered.some((line) => text.includes(line)) ? true : undefined;
      },
      60_000,
    );
  } finally {
    await page.switchToWindow(handles.get("main")!);
  }
}
