// The JavaScript each window loads before its first paint, in Brotli bytes at the quality and
// window the asset table stores it with.
//   node tools/first-paint.mjs [dist]           prints the figures
//   node tools/first-paint.mjs --check [dist]   also fails (exit 1) when a window exceeds its budget
// A window's first paint needs the page's module scripts, the chunk of its view
// (app/views/<view>-view.tsx, which the entry imports on demand) and everything these import
// statically; what is imported on demand after that (heavy routes, the shell client) is not
// counted.
import { readFileSync } from "node:fs";
import { join, posix } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";
import { init, parse } from "es-module-lexer";

export const VIEWS = ["main", "overlay", "ambient-widget"];
export const BUDGET_FILE = fileURLToPath(new URL("../first-paint-budget.json", import.meta.url));

export function brotliSize(bytes) {
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_LGWIN]: 22,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }).length;
}

function read(dist, path) {
  try {
    return readFileSync(join(dist, path));
  } catch {
    throw new Error(`${path} is named by the build but missing from ${dist}`);
  }
}

/** The URL paths of the page's module scripts that have a source. */
function pageScripts(html) {
  return [...html.matchAll(/<script\b([^>]*)>/gi)]
    .map(([, attributes]) => attributes)
    .filter((attributes) => /\btype\s*=\s*["']?module\b/i.test(attributes))
    .map((attributes) => /\bsrc\s*=\s*["']([^"']+)["']/i.exec(attributes)?.[1])
    .filter((src) => src !== undefined);
}

/** Static and on-demand imports of one chunk, as URL paths; other specifiers are left out. */
function importsOf(dist, path) {
  const [imports] = parse(read(dist, path).toString("utf8"), path);
  const resolved = { static: [], onDemand: [] };
  for (const entry of imports) {
    // d: -1 static, -2 import.meta, otherwise an import() whose specifier n is known or not.
    if (entry.d === -2 || entry.n === undefined) continue;
    if (!entry.n.startsWith("./") && !entry.n.startsWith("../") && !entry.n.startsWith("/"))
      continue;
    const target = posix.resolve(posix.dirname(path), entry.n);
    (entry.d === -1 ? resolved.static : resolved.onDemand).push(target);
  }
  return resolved;
}

function staticClosure(dist, roots) {
  const seen = new Set();
  const onDemand = new Set();
  const pending = [...roots];
  while (pending.length > 0) {
    const path = pending.pop();
    if (seen.has(path)) continue;
    seen.add(path);
    const imports = importsOf(dist, path);
    pending.push(...imports.static);
    imports.onDemand.forEach((target) => onDemand.add(target));
  }
  return { files: seen, onDemand };
}

/** The script files of a window's first paint, sorted. */
export async function firstPaintFiles(dist, view) {
  await init;
  const entries = pageScripts(read(dist, "/index.html").toString("utf8"));
  if (entries.length === 0) throw new Error(`${dist}/index.html loads no module script`);
  const page = staticClosure(dist, entries);
  const name = new RegExp(`^${view}-view-[\\w-]+\\.js$`);
  const viewChunks = [...page.onDemand].filter((path) => name.test(posix.basename(path)));
  if (viewChunks.length !== 1) {
    throw new Error(
      `the page's entry should load one chunk of the ${view} view (app/views/${view}-view.tsx), found ${viewChunks.length}`,
    );
  }
  const files = new Set([...page.files, ...staticClosure(dist, viewChunks).files]);
  return [...files].sort();
}

/** Per window: its files with their Brotli bytes, and the total. */
export async function measure(dist) {
  const sizes = new Map();
  const sizeOf = (path) => {
    if (!sizes.has(path)) sizes.set(path, brotliSize(read(dist, path)));
    return sizes.get(path);
  };
  const windows = {};
  for (const view of VIEWS) {
    const files = (await firstPaintFiles(dist, view)).map((path) => ({
      path,
      bytes: sizeOf(path),
    }));
    windows[view] = { files, total: files.reduce((sum, file) => sum + file.bytes, 0) };
  }
  return windows;
}

/** The budget file's limits, checked: a number of bytes for every window. */
export function readBudget(path = BUDGET_FILE) {
  const budget = JSON.parse(readFileSync(path, "utf8"));
  for (const view of VIEWS) {
    const limit = budget?.windows?.[view]?.limit;
    if (!Number.isInteger(limit) || limit <= 0) {
      throw new Error(`${path}: windows.${view}.limit must be a positive whole number of bytes`);
    }
  }
  return budget;
}

/** One line per window over its limit; none when every window fits. */
export function overBudget(measured, budget) {
  return VIEWS.filter((view) => measured[view].total > budget.windows[view].limit).map(
    (view) =>
      `${view}: ${measured[view].total} bytes of first-paint JavaScript, over its budget of ${budget.windows[view].limit}`,
  );
}

async function main(args) {
  const check = args.includes("--check");
  const dist =
    args.find((arg) => arg !== "--check") ?? fileURLToPath(new URL("../dist", import.meta.url));
  const measured = await measure(dist);
  const budget = check ? readBudget() : null;
  for (const view of VIEWS) {
    const limit = budget ? ` (budget ${budget.windows[view].limit})` : "";
    console.log(`${view.padEnd(16)}${String(measured[view].total).padStart(8)} bytes${limit}`);
    for (const file of measured[view].files)
      console.log(`    ${file.path.padEnd(48)}${String(file.bytes).padStart(8)}`);
  }
  if (!budget) return 0;
  const failures = overBudget(measured, budget);
  for (const failure of failures) console.error(failure);
  return failures.length === 0 ? 0 : 1;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  main(process.argv.slice(2)).then(
    (status) => process.exit(status),
    (error) => {
      console.error(`first-paint: ${error.message}`);
      process.exit(2);
    },
  );
}
