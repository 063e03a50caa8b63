// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { brotliSize, firstPaintFiles, measure, overBudget, readBudget } from "./first-paint.mjs";

let dist: string | undefined;
afterEach(() => {
  if (dist) rmSync(dist, { recursive: true, force: true });
  dist = undefined;
});

function build(files: Record<string, string>): string {
  dist = mkdtempSync(join(tmpdir(), "first-paint-"));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(dist, path)), { recursive: true });
    writeFileSync(join(dist, path), text);
  }
  return dist;
}

// The shape of the web build: an entry that picks the view, views sharing a chunk, and chunks
// that are only loaded on demand later.
const page = {
  "index.html":
    '<script>theme()</script><script type="module" crossorigin src="/assets/index-a1.js"></script>',
  "assets/index-a1.js":
    'import{v as t}from"./view-b2.js";const m={overlay:()=>import("./overlay-view-c3.js"),main:()=>import("./main-view-d4.js"),"ambient-widget":()=>import("./ambient-widget-view-e5.js")};',
  "assets/view-b2.js": "export const v=1;",
  "assets/overlay-view-c3.js": 'import{r}from"./react-f6.js";export*from"./boundary-g7.js";',
  "assets/ambient-widget-view-e5.js": 'import"./react-f6.js";',
  "assets/main-view-d4.js":
    'import{r}from"./react-f6.js";const editor=()=>import("./editor-h8.js");const s="import\\"./not-an-import.js\\"";',
  "assets/react-f6.js": "export const r=1;",
  "assets/boundary-g7.js": "export const b=1;",
  "assets/editor-h8.js": 'import"./react-f6.js";export const e=1;',
};

describe("first-paint files", () => {
  it.each([
    ["overlay", ["index-a1", "view-b2", "overlay-view-c3", "react-f6", "boundary-g7"]],
    ["ambient-widget", ["index-a1", "view-b2", "ambient-widget-view-e5", "react-f6"]],
    // The editor is loaded on demand: not part of the first paint.
    ["main", ["index-a1", "view-b2", "main-view-d4", "react-f6"]],
  ])("of the %s window: the entry and its view, with their static imports", async (view, names) => {
    const files = await firstPaintFiles(build(page), view);
    expect(files).toEqual(names.map((name) => `/assets/${name}.js`).sort());
  });

  it.each([
    [
      "a view without its chunk",
      { ...page, "assets/index-a1.js": 'import("./main-view-d4.js")' },
      /one chunk of the overlay view .* found 0/,
    ],
    [
      "a chunk named but not built",
      { ...page, "assets/overlay-view-c3.js": 'import"./gone-z9.js";' },
      /\/assets\/gone-z9\.js is named by the build but missing/,
    ],
    [
      "a page without a module script",
      { ...page, "index.html": "<script>x()</script>" },
      /loads no module script/,
    ],
  ])("fails clearly on %s", async (_case, files, message) => {
    await expect(firstPaintFiles(build(files), "overlay")).rejects.toThrow(message);
  });
});

describe("budget", () => {
  it("counts every file of a window in Brotli bytes and names the windows over their limit", async () => {
    const measured = await measure(build(page));
    const overlay = measured.overlay!;
    expect(overlay.total).toBe(overlay.files.reduce((sum, f) => sum + f.bytes, 0));
    expect(overlay.files.find((f) => f.path === "/assets/react-f6.js")?.bytes).toBe(
      brotliSize(Buffer.from(page["assets/react-f6.js"])),
    );
    const limits = (main: number, overlayLimit: number) => ({
      windows: {
        main: { limit: main },
        overlay: { limit: overlayLimit },
        "ambient-widget": { limit: 1e6 },
      },
    });
    expect(overBudget(measured, limits(1e6, overlay.total))).toEqual([]);
    expect(overBudget(measured, limits(1e6, overlay.total - 1))).toEqual([
      `overlay: ${overlay.total} bytes of first-paint JavaScript, over its budget of ${overlay.total - 1}`,
    ]);
  });

  it.each([
    ["a missing window", { windows: { main: { limit: 1 }, overlay: { limit: 1 } } }],
    ["a limit that is not a whole number", { windows: { main: { limit: "250 KB" } } }],
  ])("refuses a budget file with %s", (_case, content) => {
    const path = join(build({ "budget.json": JSON.stringify(content) }), "budget.json");
    expect(() => readBudget(path)).toThrow(/limit must be a positive whole number of bytes/);
  });
});
