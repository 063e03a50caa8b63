import { mkdirSync } from "node:fs";
import { join } from "node:path";
import {
  chromium,
  type Browser,
  type BrowserContext,
  type BrowserContextOptions,
  type Page,
} from "playwright-core";

export const ARTIFACTS = join(import.meta.dirname, "..", "..", "artifacts");

/**
 * Debian's chromium, headless, quiet on the closed network; a fresh profile every launch.
 * `extraArgs` add switches (a fake microphone, for instance).
 */
export function launchChromium(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.ORVANE_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...extraArgs,
    ],
  });
}

export interface OpenPage {
  page: Page;
  /** Console errors and page errors seen so far, including refused scripts. */
  errors: string[];
  close: () => Promise<void>;
}

/**
 * A page in a context of its own (its own web storage), recording what goes wrong; `prepare`
 * runs on the context first (to route the service's calls, for instance).
 */
export async function openPage(
  browser: Browser,
  options: BrowserContextOptions = {},
  prepare?: (context: BrowserContext) => Promise<unknown>,
): Promise<OpenPage> {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    ...options,
  });
  await prepare?.(context);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(error.message));
  return { page, errors, close: () => context.close() };
}

/** The account's token pair as the portal would leave it in "orvane-auth"; read at the next load. */
export async function storeSignIn(
  page: Page,
  user: { user_id: string; access_token: string; refresh_token: string },
): Promise<void> {
  await page.evaluate(
    (state) => {
      // A sign-in counts one more than the record it replaces, as the page's own does.
      const epoch = (JSON.parse(localStorage.getItem("orvane-auth") ?? "null")?.state?.epoch ?? 0) + 1;
      localStorage.setItem("orvane-auth", JSON.stringify({ state: { ...state, epoch }, version: 0 }));
    },
    {
      accessToken: user.access_token,
      refreshToken: user.refresh_token,
      user: { id: user.user_id },
      isAuthenticated: true,
    },
  );
}

export function artifact(name: string): string {
  mkdirSync(ARTIFACTS, { recursive: true });
  return join(ARTIFACTS, name);
}

export const PHONE = {
  userAgent:
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1",
  viewport: { width: 390, height: 844 },
  hasTouch: true,
  isMobile: true,
} satisfies BrowserContextOptions;
