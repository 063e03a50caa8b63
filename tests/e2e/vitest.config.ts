import { defineConfig } from "vitest/config";

// Real browsers and real servers: generous waits, one file at a time.
export default defineConfig({
  test: {
    include: ["browser/**/*.test.ts", "desktop/**/*.test.ts"],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    setupFiles: ["support/leftovers.ts"],
  },
});
