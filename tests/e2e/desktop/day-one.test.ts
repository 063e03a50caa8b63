// A new user's first clicks in the real program, with the real pointer (xdotool): the sidebar
// and the first-run guide at the main window's smallest size.
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import type { Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import { artifact } from "../browser/support/browser";
import { mainPageReady, xdotool } from "./dictation-support";
import { clickByText, programHomes, programPid, removeHome, useProgram } from "./support";

const home = mkdtempSync(join(tmpdir(), "orvane-day-one-"));

/** The screen position of the main window's page (its client area's upper left corner). */
function pageOrigin(windowId: string): { x: number; y: number } {
  const info = execFileSync("xwininfo", ["-id", windowId], { encoding: "utf8" });
  return {
    x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)?.[1]),
    y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)?.[1]),
  };
}

const heading = (page: Session) =>
  page.execute<string | null>("return document.querySelector('h1')?.textContent ?? null;");

describe("day one in the desktop program", () => {
  afterAll(() => removeHome(home));
  const program = useProgram(() => programHomes(home));
  let page: Session;
  let mainId: string;

  /** Clicks the sidebar item `label` where a person would: at its centre, on the screen. */
  async function pointAndClick(label: string): Promise<void> {
    const box = await page.execute<{ x: number; y: number } | null>(
      `const item = [...document.querySelectorAll("aside nav button")]
         .find((b) => b.textContent.trim() === arguments[0]);
       if (!item) return null;
       const r = item.getBoundingClientRect();
       return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
      [label],
    );
    if (!box) throw new Error(`no sidebar item ${label}`);
    const origin = pageOrigin(mainId);
    const to = { x: Math.round(origin.x + box.x), y: Math.round(origin.y + box.y) };
    // Slid there a few pixels at a time, as a hand moves the pointer, not warped.
    const from = pointer();
    const steps = Math.max(1, Math.round(Math.hypot(to.x - from.x, to.y - from.y) / 4));
    for (let i = 1; i <= steps; i++) {
      const x = Math.round(from.x + ((to.x - from.x) * i) / steps);
      const y = Math.round(from.y + ((to.y - from.y) * i) / steps);
      xdotool("mousemove", String(x), String(y));
      await new Promise((resolve) => setTimeout(resolve, 15));
    }
    xdotool("click", "1");
  }

  function pointer(): { x: number; y: number } {
    const out = execFileSync("xdotool", ["getmouselocation", "--shell"], { encoding: "utf8" });
    return { x: Number(/X=(\d+)/.exec(out)?.[1]), y: Number(/Y=(\d+)/.exec(out)?.[1]) };
  }

  beforeAll(async () => {
    page = program.page;
    await program.driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
    const pid = programPid(program.driver.process.pid);
    mainId = await waitFor("the main window", () => windowsOf(pid).get("main")?.id);
    await mainPageReady(page);
    // The main window's smallest size: where the guide's steps are the most cramped.
    xdotool("windowsize", mainId, "800", "494");
    await waitFor("the window at 800×494", async () =>
      (await page.execute<number>("return window.innerWidth;")) === 800 ? true : undefined,
    );
  });

  it("navigates at each of two sidebar items clicked one after the other", async () => {
    await pointAndClick("Documents");
    await waitFor("the documents page", async () =>
      (await heading(page)) === "Documents" ? true : undefined,
    );
    // Long enough for a tooltip of the item under the pointer to come up (GTK shows one after
    // half a second), as when a person moves on to the next item.
    await new Promise((resolve) => setTimeout(resolve, 1_500));
    await pointAndClick("Dictionnaire");
    await waitFor("the dictionary page", async () =>
      (await heading(page)) === "Dictionnaire" ? true : undefined,
    );
  });

  it("shows each step of the guide with its heading at the top of its area", async () => {
    await clickByText(page, "aside nav button", "Paramètres");
    await clickByText(page, "[role=dialog] nav button", "Apparence");
    await clickByText(page, "[role=dialog] button", "Revoir le guide");
    const seen: { step: string; top: number; scrolled: number }[] = [];
    for (;;) {
      const step = await waitFor("a step of the guide", () =>
        page.execute<{ step: string; top: number; scrolled: number; last: boolean } | null>(
          `const area = document.querySelector("[role=dialog] [data-step]");
           const heading = area?.querySelector("h2");
           const scroll = heading?.closest(".overflow-y-auto");
           if (!area || !heading || !scroll) return null;
           const button = area.parentElement.querySelector("footer button:last-child");
           return {
             step: area.dataset.step,
             // Where the heading starts below the top of its scroll area (negative: cut off).
             top: Math.round(heading.getBoundingClientRect().top - scroll.getBoundingClientRect().top),
             scrolled: scroll.scrollTop,
             last: button.textContent.trim() === "Commencer à dicter",
           };`,
        ).then((found) => (found && !seen.some((s) => s.step === found.step) ? found : undefined)),
      );
      seen.push({ step: step.step, top: step.top, scrolled: step.scrolled });
      writeFileSync(artifact(`desktop-guide-${step.step}.png`), Buffer.from(await page.screenshot(), "base64"));
      await clickByText(page, "[role=dialog] footer button:last-child");
      if (step.last) break;
    }
    expect(seen.map((s) => s.step)).toEqual([
      "welcome",
      "modes",
      "mode-dictation",
      "mode-assistant",
      "mode-ambient",
      "anywhere",
      "edit-anywhere",
      "voice",
      "hds",
      "setup",
      "keyboard",
      "ready",
    ]);
    expect(seen.filter((s) => s.top < 0 || s.scrolled !== 0)).toEqual([]);
  });
});
