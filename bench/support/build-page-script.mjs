// Builds a script of bench/support (link-page.ts, overlay-page.ts) into one script for the
// desktop page, with the web build's settings:
//   node bench/support/build-page-script.mjs <entry .ts> <output file>
import { createRequire } from "node:module";
import { basename, dirname, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const web = resolve(here, "../../web");
const [entry, output] = process.argv.slice(2);
if (!entry || !output) throw new Error("usage: build-page-script.mjs <entry .ts> <output file>");
const out = resolve(output);
const vite = createRequire(resolve(web, "package.json")).resolve("vite");
const { build } = await import(pathToFileURL(vite).href);

await build({
  root: web,
  configFile: resolve(web, "vite.config.ts"),
  publicDir: false,
  logLevel: "warn",
  // A library build leaves these to its user; the page has no `process`.
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  build: {
    outDir: dirname(out),
    emptyOutDir: false,
    minify: false,
    lib: {
      entry: resolve(entry),
      formats: ["iife"],
      name: "orvaneBenchPage",
      fileName: () => basename(out),
    },
    // One script: the web code's lazy imports are inlined.
    rollupOptions: { output: { codeSplitting: false } },
  },
});
