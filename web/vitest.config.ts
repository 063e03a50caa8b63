import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  define: {
    __ORVANE_BUILD__: JSON.stringify({
      version: "0.3.0",
      commit: "1625de7",
      date: "2026-11-11T23:22:00",
    }),
  },
  test: {
    environment: "jsdom",
    include: ["**/*.test.{ts,tsx}"],
    // *.service.test.* talk to the local service: vitest.service.config.ts runs them.
    exclude: ["node_modules/**", "dist/**", "e2e/**", "**/*.service.test.{ts,tsx}"],
    setupFiles: ["./test-setup.ts"],
    // A page's first render imports its lazy modules; on a loaded two-core machine that alone
    // can pass the default 5 s.
    testTimeout: 20_000,
  },
});
