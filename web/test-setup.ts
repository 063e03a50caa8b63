import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach } from "vitest";
import { installMatchMedia } from "./test-support/media";

// Files that run under the node environment have no window to prepare.
const dom = typeof window !== "undefined";

beforeEach(() => {
  // jsdom has no matchMedia; tests that care install their own answers.
  if (dom) installMatchMedia();
});

afterEach(() => {
  if (!dom) return;
  cleanup();
  window.localStorage.clear();
});
