import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach } from "vitest";
import { setDrivenByTests } from "./test-support/driver";
import { installMatchMedia } from "./test-support/media";

// Files that run under the node environment have no window to prepare.
const dom = typeof window !== "undefined";

beforeEach(() => {
  if (!dom) return;
  // jsdom has no matchMedia; tests that care install their own answers.
  installMatchMedia();
  // Like any page a driver runs: the first-run guide then waits to be asked for.
  setDrivenByTests(true);
});

afterEach(() => {
  if (!dom) return;
  cleanup();
  window.localStorage.clear();
});
