import { mergeConfig } from "vitest/config";
import base from "./vitest.config.js";

// The client suites that talk to the local service, started in test mode by the global setup.
const config = mergeConfig(base, {
  test: {
    globalSetup: ["./account/testing/service-global-setup.ts"],
    setupFiles: ["./account/testing/service-setup.ts"],
    // One service for all files: they take turns, since each steers and reads its controls.
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
config.test.include = ["**/*.service.test.{ts,tsx}"];
config.test.exclude = ["node_modules/**", "dist/**"];
export default config;
