import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["test/**/*.test.ts"],
    // Real sockets and a real database: generous limits for a loaded machine.
    testTimeout: 20_000,
    hookTimeout: 30_000,
  },
});
