import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

function git(...args: string[]): string {
  try {
    return execFileSync("git", args, {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    }).trim();
  } catch {
    return "";
  }
}

const { version } = JSON.parse(readFileSync(new URL("./package.json", import.meta.url), "utf8"));

// The build label names the commit and its date rather than the moment of the build, so the
// same commit always gives the same bundle.
const build = {
  version,
  commit: git("rev-parse", "--short=7", "HEAD") || "dev",
  date: git("log", "-1", "--format=%cI"),
};

export default defineConfig({
  plugins: [react(), tailwindcss()],
  publicDir: "assets/public",
  define: {
    __ORVANE_BUILD__: JSON.stringify(build),
  },
  build: {
    // The engines we ship on: current WebKitGTK and the browsers of the web edition.
    target: ["es2022", "safari16", "chrome120", "firefox120"],
    outDir: "dist",
    emptyOutDir: true,
    // Sounds, pictures and fonts stay files of their own, never inlined as data.
    assetsInlineLimit: 0,
    // A lazy import preloads its own chunk only: listing every chunk it needs would put all
    // their names into the bootstrap chunk that the three windows load first; the browser
    // fetches a chunk's imports as it reads it.
    modulePreload: {
      polyfill: false,
      resolveDependencies: (file, deps) =>
        deps.filter((dep) => dep === file || dep.endsWith(".css")),
    },
    // React and the bootstrap in one chunk that every window loads first: left to itself the
    // bundler splits React off as soon as a page loaded on demand (the overlay's) imports it,
    // and each extra first-paint chunk compresses worse.
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            {
              name: "bootstrap",
              test: /node_modules[\\/](react|react-dom|scheduler)[\\/]|app[\\/]bootstrap[\\/]/,
            },
          ],
        },
      },
    },
  },
});
