// Consultations in the ambient widget on a desktop without a notification service (the private
// bus of with-desktop.sh has none and activates none), and the windows' web process ending
// during them: as the widget hands its observation to the main window, while it listens and
// while it generates. The program is attached to, so that it outlives the driver's session.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { commandName, processTree } from "../../../scripts/harness/proc";
import { AttachedDriver, type Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import {
  isWholeRun,
  localDocuments,
  pageAnonymousId,
  ServiceView,
  startTestService,
  TestMic,
  xdotool,
  type TestService,
} from "./dictation-support";
import { programHomes, removeHome } from "./support";

const ENDED = "Le processus web des fenêtres s'est arrêté ; pages rechargées";
const NO_NOTIFICATIONS = "Failed to get capabilities from notification server";
const RECOVERED =
  "La transcription précédente a échoué. L’enregistrement est encore disponible : vous pouvez relancer.";
const OPEN_MAIN = "Ouvrir dans Orvane";
const INSERTED = "Observation insérée";
// The consultation's shortcut: by default the widget shows only while a consultation runs.
const CONSULTATION_KEYS = { shell: "Control+Shift+A", xdotool: "ctrl+shift+a" };
// The shell reloads the pages again only 10 s after the previous end.
const BETWEEN_ENDS_MS = 10_500;

// A script's undefined comes back as null: nothing yet, for waitFor.
const found = <T>(value: T | null | undefined): T | undefined => value ?? undefined;

// A WebDriver call on a page whose process is gone may never answer.
function within<T>(ms: number, promise: Promise<T>): Promise<T> {
  return Promise.race([
    promise,
    new Promise<T>((_, reject) => setTimeout(() => reject(new Error("no answer")), ms)),
  ]);
}

describe("a consultation in the widget, without notifications and through web-process ends", () => {
  const home = mkdtempSync(join(tmpdir(), "orvane-consultation-recovery-"));
  let mic: TestMic;
  let service: TestService;
  let view: ServiceView;
  let driver: AttachedDriver;
  // The driver ends its session when the pages' process ends; a new one is opened then.
  let session: Session | undefined;
  let handles = new Map<string, string>();
  let anonymousId = "";
  let lastEnd = 0;

  const log = () => driver.program.stdout + driver.program.stderr;
  const count = (text: string) => log().split(text).length - 1;
  const page = () => {
    if (!session) throw new Error("no session");
    return session;
  };

  // The window handle of each page, once both have loaded.
  async function loadedPages(): Promise<Map<string, string> | undefined> {
    try {
      session ??= await within(3000, driver.connect());
      const found = new Map<string, string>();
      for (const handle of await within(3000, session.windowHandles())) {
        await within(3000, session.switchToWindow(handle));
        const label = await within(
          3000,
          session.execute<string | null>(
            `return document.readyState === "complete" && window.__ORVANE__
               ? new URLSearchParams(location.search).get("view") ?? "main" : null;`,
          ),
        );
        if (label) found.set(label, handle);
      }
      return found.has("main") && found.has("ambient-widget") ? found : undefined;
    } catch {
      session = undefined;
      return undefined;
    }
  }

  async function switchTo(label: "main" | "ambient-widget"): Promise<void> {
    await page().switchToWindow(handles.get(label)!);
  }

  async function clickIn(selector: string): Promise<void> {
    const element = await waitFor(`${selector} on the page`, () =>
      page()
        .findElement(selector)
        .catch(() => undefined),
    );
    await page().click(element);
  }

  async function clickButton(label: string): Promise<void> {
    await waitFor(`the button "${label}"`, async () =>
      found(
        await page().execute<true | null>(
          `const button = [...document.querySelectorAll("button")]
             .find((b) => b.textContent.trim() === arguments[0]);
           if (!button) return null;
           button.click();
           return true;`,
          [label],
        ),
      ),
    );
  }

  /** The main window off any document, so that an observation needs a document of its own. */
  async function mainOffDocuments(): Promise<void> {
    await switchTo("main");
    await page().execute(
      `history.pushState({}, "", "/documents"); dispatchEvent(new PopStateEvent("popstate"));`,
    );
  }

  const widgetShown = () => windowsOf(driver.program.pid).get("ambient-widget")?.mapped === true;

  const widgetSays = (text: string) =>
    page().execute<boolean>(`return document.body.innerText.includes(arguments[0]);`, [text]);

  /**
   * The widget's listening, started by the consultation's shortcut, which shows the widget; the
   * service told what it hears. Its recording, with some audio.
   */
  async function listen(text: string): Promise<string> {
    await mainOffDocuments();
    await waitFor("the consultation's shortcut held", async () =>
      (await page().executeAsync<boolean>(
        `const done = arguments[1];
         window.__ORVANE__.invoke("plugin:global-shortcut|is_registered", { shortcut: arguments[0] })
           .then((yes) => done(yes === true), () => done(false));`,
        [CONSULTATION_KEYS.shell],
      ))
        ? true
        : undefined,
    );
    await switchTo("ambient-widget");
    // The previous consultation put away as the user would, rather than after its 8 s.
    if (await widgetSays(OPEN_MAIN)) await clickButton(OPEN_MAIN);
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    xdotool("key", "--clearmodifiers", CONSULTATION_KEYS.xdotool);
    const { session_id } = await waitFor("the consultation's recording", async () =>
      (await view.recordings()).find((r) => !before.has(r.session_id)),
    );
    await waitFor("the widget shown", () => (widgetShown() ? true : undefined));
    await script(session_id, text);
    await mic.play(2).exited;
    await waitFor("audio at the service", async () =>
      (await view.stored(session_id)).length > 0 ? true : undefined,
    );
    return session_id;
  }

  const script = (sessionId: string, text: string) =>
    service.control("POST", "/transcripts", { session_id: sessionId, text });

  async function endWebProcess(): Promise<void> {
    const wait = lastEnd + BETWEEN_ENDS_MS - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    const web = processTree(driver.program.pid).filter(
      (pid) => commandName(pid) === "WebKitWebProces",
    );
    expect(web).toHaveLength(1);
    const ends = count(ENDED);
    process.kill(web[0]!, "SIGKILL");
    lastEnd = Date.now();
    session = undefined;
    await waitFor("the shell's reload", () => (count(ENDED) > ends ? true : undefined));
    handles = await waitFor("the pages back", loadedPages, 60_000);
  }

  const documentsWith = async (text: string) =>
    (await localDocuments(page(), anonymousId)).filter((d) => d.textContent.includes(text));

  /** The observation in one document of the main window, and only one. */
  async function deliveredOnce(text: string): Promise<void> {
    await switchTo("main");
    await waitFor(`"${text}" in a document`, async () =>
      (await documentsWith(text)).length ? true : undefined,
    );
    expect(await documentsWith(text)).toHaveLength(1);
  }

  /** After an end, the widget offers the kept recording, which gives the observation. */
  async function relaunched(sessionId: string, text: string): Promise<void> {
    await switchTo("ambient-widget");
    const shown = await waitFor("the widget's recovered consultation", async () =>
      found(
        await page().execute<string | null>(
          `return document.querySelector('[role="alert"]')?.textContent ?? null;`,
        ),
      ),
    ).catch(async (error: Error) => {
      const widget = await page().execute<string>("return document.body.innerText;");
      throw new Error(`${error.message}; the widget shows: ${widget}`);
    });
    expect(shown).toBe(RECOVERED);
    expect(widgetShown()).toBe(true);
    await mainOffDocuments();
    await switchTo("ambient-widget");
    await clickButton("Relancer");
    await deliveredOnce(text);
    expect(isWholeRun(await view.stored(sessionId))).toBe(true);
  }

  beforeAll(async () => {
    mic = TestMic.start();
    service = await startTestService();
    view = new ServiceView(service);
    driver = await AttachedDriver.start({
      ORVANE_API_BASE_URL: service.url,
      ...mic.env,
      ...programHomes(home),
    });
    await driver.program.waitForOutput("Vantrel Orvane démarré avec succès");
    handles = await waitFor("the main page and the widget's", loadedPages, 60_000);
    await switchTo("main");
    anonymousId = await pageAnonymousId(page());
  });

  afterAll(async () => {
    await driver?.stop();
    await service?.stop();
    mic?.stop();
    removeHome(home);
  });

  it("delivers the observation without a notification service, the web process left running", async () => {
    const text = "Toux sèche depuis trois jours. Auscultation normale.";
    await listen(text);
    await clickIn('[data-testid="ambient-widget-finish"]');
    // The widget says so once the main window's new document holds the observation.
    await waitFor("the widget's word of the insertion", async () =>
      (await widgetSays(INSERTED)) ? true : undefined,
    );
    await deliveredOnce(text);
    await driver.program.waitForOutput(NO_NOTIFICATIONS);
    expect(count(ENDED)).toBe(0);
  });

  it("leaves the observation to the main window's next load when the process ends at the hand-over", async () => {
    const text = "Entorse de la cheville droite. Glace et repos.";
    await listen(text);
    await clickIn('[data-testid="ambient-widget-finish"]');
    // The observation handed over, in the mailbox; the main window may not have it in a document.
    await waitFor("the widget's hand-over", async () =>
      (await widgetSays(OPEN_MAIN)) ? true : undefined,
    );
    await endWebProcess();
    await deliveredOnce(text);
  });

  it("keeps the recording of a consultation whose process ended while it listened", async () => {
    const text = "Douleur thoracique atypique depuis hier. ECG demandé.";
    const recording = await listen(text);
    const heard = (await view.stored(recording)).length;
    await endWebProcess();
    await relaunched(recording, text);
    expect((await view.stored(recording)).length).toBeGreaterThanOrEqual(heard);
  });

  it("keeps the recording of a consultation whose process ended while it generated", async () => {
    const text = "Céphalées en casque le soir. Tension normale.";
    const recording = await listen(text);
    // The observation is written slowly enough for the end to come while it is.
    await service.control("POST", "/delays", {
      operation: "ai.restructure",
      delay_ms: 8000,
      times: 1,
    });
    await clickIn('[data-testid="ambient-widget-finish"]');
    await waitFor("the transcript written", async () => {
      const record = (await service
        .control("GET", `/recordings/${recording}/record`)
        .catch(() => null)) as { status: string } | null;
      return record?.status === "success" ? true : undefined;
    });
    await endWebProcess();
    // The service transcribes the kept recording again, and hears the same.
    await script(recording, text);
    await relaunched(recording, text);
  });
});
