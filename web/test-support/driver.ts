/** Whether the page says a test driver runs it; tests of the first run say it does not. */
export function setDrivenByTests(driven: boolean): void {
  Object.defineProperty(window.navigator, "webdriver", { configurable: true, get: () => driven });
}
