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
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        // React in one chunk: when a lazy page shares it, split pieces would each cost the
        // floating windows' first paint their own compression overhead.
        codeSplitting: {
          groups: [{ name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ }],
        },
      },
    },
  },
});
