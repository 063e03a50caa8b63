// Dictation end to end: the real program under the driver, the local service with scripted
// transcripts, the private sound server's test microphone playing a French sentence, and the
// GTK test window as the other application. One program start serves every scenario, in
// order: anonymous first, then signed in.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { TestUser } from "../../../service/testing/launch";
import { clickMenu, menuOf, trayItemOf } from "../../../scripts/harness/dbus";
import { commandName, processTree } from "../../../scripts/harness/proc";
import { windowsOf } from "../../../scripts/harness/x11";

import { waitFor, type Process } from "../../../scripts/harness/app";
import { invoke, type Driver, type Session } from "../../../scripts/harness/webdriver";
import {
  activateTestWindow,
  captureThreadRunning,
  clipboard,
  dictateWithF5 as dictateWithF5In,
  entryText,
  holdToDictate as holdToDictateWith,
  isWholeRun,
  localDocuments,
  mainPageReady,
  pageAnonymousId,
  programEnd,
  ownClipboard,
  ServiceView,
  signIn,
  startDictationProgram,
  startTestService,
  startTestWindow,
  TestMic,
  toasts,
  watchToasts,
  xdotool,
  type TestService,
} from "./dictation-support";

const TRANSCRIPT =
  "Bonjour docteur, le patient présente une toux sèche depuis trois jours, sans fièvre.";

describe("dictating into another application", () => {
  let mic: TestMic;
  let service: TestService;
  let view: ServiceView;
  let driver: Driver;
  let window: Process | undefined;
  const page = (): Session => driver.session;
  let anonymousId: string;
  // The program's homes and its exit record.
  const exitDir = mkdtempSync(join(tmpdir(), "orvane-dictation-"));
  const exitRecord = join(exitDir, "exit");
  const programPid = () =>
    processTree(driver.process.pid).find((pid) => commandName(pid) === "main")!;

  beforeAll(async () => {
    mic = TestMic.start();
    service = await startTestService();
    view = new ServiceView(service);
    driver = await startDictationProgram(service, mic, exitDir, {
      ORVANE_EXIT_RECORD: exitRecord,
    });
    await mainPageReady(page());
    anonymousId = await pageAnonymousId(page());
    await watchToasts(page());
  });

  afterAll(async () => {
    await window?.stop();
    await driver?.stop();
    await service?.stop();
    mic?.stop();
    rmSync(exitDir, { recursive: true, force: true });
  });

  // The page decides where a dictation goes from the main window's focus.
  const mainWithoutFocus = () =>
    waitFor("main without the focus", async () => {
      const focused = await invoke(page(), "plugin:window|is_focused", { label: "main" });
      return focused.ok && focused.value === false ? true : undefined;
    });

  const holdToDictate = (seconds?: number) => holdToDictateWith(view, mic, seconds);

  it('puts the transcript in the focused entry, gives "ancien" back, and keeps a local document', async () => {
    window = await startTestWindow();
    ownClipboard("ancien");
    await view.script(TRANSCRIPT);
    await mainWithoutFocus();
    const recording = await holdToDictate();

    await waitFor("the transcript in the entry", () =>
      entryText(window!) === TRANSCRIPT ? true : undefined,
    );
    await waitFor('"ancien" back on the clipboard', () =>
      clipboard() === "ancien" ? true : undefined,
    );
    expect(isWholeRun(await view.stored(recording))).toBe(true);

    // The document is kept after the paste, so that nothing stands between the text and the entry.
    const documents = await waitFor("the local document", async () => {
      const kept = await localDocuments(page(), anonymousId);
      return kept.length > 0 ? kept.map(({ title, textContent }) => ({ title, textContent })) : undefined;
    });
    expect(documents).toEqual([{ title: "Sans titre", textContent: TRANSCRIPT }]);
    expect((await toasts(page())).filter((t) => t.destructive)).toEqual([]);
  });

  /** The driver's handles of the main page and of the overlay; the main page is current after. */
  const pageHandles = async () => {
    const found: { main?: string; overlay?: string } = {};
    for (const handle of await page().windowHandles()) {
      await page().switchToWindow(handle);
      const label = await page().execute<string | null>(
        "return new URLSearchParams(location.search).get('view');",
      );
      if (label === "overlay") found.overlay = handle;
      else if (label === null) found.main = handle;
    }
    if (found.main) await page().switchToWindow(found.main);
    return found;
  };
  const overlayText = async (): Promise<string> => {
    const { main, overlay } = await pageHandles();
    await page().switchToWindow(overlay!);
    const text = await page().execute<string>("return document.body.innerText;");
    await page().switchToWindow(main!);
    return text;
  };

  /** Ctrl+Alt+D held `seconds` with the next scripted text; the new recording's id. */
  const press = async (seconds: number): Promise<string | undefined> => {
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    xdotool("keydown", "ctrl+alt+d");
    await new Promise((r) => setTimeout(r, seconds * 1000));
    xdotool("keyup", "d", "alt", "ctrl");
    return (
      await waitFor("the recording stopped", async () => {
        const recording = (await view.recordings()).find((r) => !before.has(r.session_id));
        return recording && recording.status !== "recording" ? [recording] : undefined;
      })
    )[0]?.session_id;
  };
  const landed = (text: string) =>
    waitFor(`"${text}" in the entry`, () =>
      entryText(window!)?.endsWith(text) ? true : undefined,
    );

  it("each of 20 presses of 0.6 s puts its own text in the entry", async () => {
    for (let i = 1; i <= 20; i++) {
      await view.script(`Appui ${i}.`);
      await press(0.6);
      await landed(`Appui ${i}.`);
    }
  });

  it("a press of 2 s keeps its audio from the key press on: at least 1.9 s at the service", async () => {
    await view.script("Deux secondes.");
    const recording = await press(2);
    await landed("Deux secondes.");
    expect(isWholeRun(await view.stored(recording!))).toBe(true);
    expect(await view.storedSeconds(recording!)).toBeGreaterThanOrEqual(1.9);
  });

  it("a press whose transcript comes back empty says so on the overlay, and the next press works", async () => {
    const before = entryText(window!);
    await view.script("");
    await press(0.6);
    await waitFor("the notice on the overlay", async () =>
      (await overlayText()).includes("Aucune parole reconnue") ? true : undefined,
    );
    expect(entryText(window!)).toBe(before);
    await view.script("Après le silence.");
    await press(0.6);
    await landed("Après le silence.");
  });

  it("a tap of 0.1 s starts a continuous dictation that the next tap ends with its text", async () => {
    await view.script("Dictée continue.");
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    const tap = async () => {
      xdotool("keydown", "ctrl+alt+d");
      await new Promise((r) => setTimeout(r, 100));
      xdotool("keyup", "d", "alt", "ctrl");
    };
    await tap();
    await waitFor("the capture running", () =>
      captureThreadRunning(programPid()) ? true : undefined,
    );
    await new Promise((r) => setTimeout(r, 1000));
    expect(captureThreadRunning(programPid())).toBe(true);
    await tap();
    await landed("Dictée continue.");
    const recording = (await view.recordings()).find((r) => !before.has(r.session_id));
    expect(await view.storedSeconds(recording!.session_id)).toBeGreaterThan(1);
    // Presses within a second of a stop are its bounces.
    await new Promise((r) => setTimeout(r, 1100));
    await view.script("Et ensuite.");
    await press(0.6);
    await landed("Et ensuite.");
  });

  // --- signed in from here on ---

  let user: TestUser;
  const captureRunning = () => captureThreadRunning(programPid());
  const classicOccupant = async () =>
    (
      (await view.api(user.access_token, "GET", "/api/v1/voice-recognition/occupancy/classic")) as {
        occupant: { workstation_id: string } | null;
      }
    ).occupant;
  // The slot is given back once the delivery is done.
  const slotFreed = () =>
    waitFor("the classic slot free", async () =>
      (await classicOccupant()) === null ? true : undefined,
    );
  const serverDocuments = async () =>
    (
      (await view.api(user.access_token, "GET", "/api/v1/documents")) as {
        documents: { title: string; text_content: string }[];
      }
    ).documents;
  const tray = () => waitFor("the tray icon on the bus", () => trayItemOf(programPid()));
  const clickTray = async (label: string) => {
    const item = await tray();
    clickMenu(item, menuOf(item).find((e) => e.label === label)!.id);
  };

  it("signed in, keeps the dictation as a document of the account and leaves the classic slot free", async () => {
    user = (await service.control("POST", "/users", { first_name: "Anne" })) as TestUser;
    await signIn(page(), user);
    await watchToasts(page());
    await activateTestWindow();
    await mainWithoutFocus();

    const text = "Toux sèche depuis trois jours.";
    await view.script(text);
    const recording = await holdToDictate(1);
    await waitFor("the text in the entry", () =>
      entryText(window!)?.endsWith(text) ? true : undefined,
    );
    expect((await view.recordings()).find((r) => r.session_id === recording)?.owner_kind).toBe(
      "user",
    );
    await waitFor("the document at the service", async () =>
      (await serverDocuments()).some((d) => d.title === "Sans titre" && d.text_content === text)
        ? true
        : undefined,
    );
    await slotFreed();
    expect((await toasts(page())).filter((t) => t.destructive)).toEqual([]);
  });

  const dictateWithF5 = (text: string) => dictateWithF5In(view, mic, programPid(), text);

  it("F5 in the focused main window dictates into a new document", async () => {
    const text = "Examen clinique sans particularité.";
    await dictateWithF5(text);
    await waitFor("the new document at the service", async () =>
      (await serverDocuments()).some((d) => d.text_content.includes(text)) ? true : undefined,
    );
    expect(await page().url()).toMatch(/\/documents\/[^/]+$/);
    await slotFreed();
  });

  it("F5 on an open document ends with the text in its editor and the record linked to it", async () => {
    // The header's "Nouveau document" creates the document at the service and opens it; the
    // page still shows the previous test's document until then.
    const previous = await page().url();
    await page().click(await page().findElement("header button"));
    const documentId = await waitFor("the new document's page", async () => {
      const url = await page().url();
      const match = /\/documents\/([^/]+)$/.exec(url);
      return url !== previous && match && match[1] !== "new" ? match[1] : undefined;
    });
    await waitFor("the open document's editor", () =>
      page()
        .execute<boolean>(`return !!document.querySelector(".orvane-doc-content");`)
        .then((shown) => (shown ? true : undefined)),
    );
    const text = "Auscultation pulmonaire normale.";
    const recording = await dictateWithF5(text);
    await waitFor("the text in the document's editor", () =>
      page()
        .execute<string | null>(
          `const e = document.querySelector(".orvane-doc-content"); return e ? e.innerText.trim() : null;`,
        )
        .then((shown) => (shown === text ? true : undefined)),
    );
    expect(await page().url()).toMatch(new RegExp(`/documents/${documentId}$`));
    const linked = await waitFor("the record among the document's recordings", async () => {
      const { records } = (await view.api(
        user.access_token,
        "GET",
        `/api/v1/voice-recognition/documents/${documentId}/recordings`,
      )) as {
        records: { recording_session_id: string; document_id: string; final_text: string }[];
      };
      return records.find((r) => r.recording_session_id === recording);
    });
    expect(linked).toMatchObject({ document_id: documentId, final_text: text });
    await slotFreed();
    expect((await toasts(page())).filter((t) => t.destructive)).toEqual([]);
  });

  it("the tray's toggle starts and stops a dictation with main hidden; the overlay hears nothing", async () => {
    const { main: mainHandle, overlay: overlayHandle } = await pageHandles();
    expect(overlayHandle).toBeDefined();
    expect(mainHandle).toBeDefined();
    await page().switchToWindow(overlayHandle!);
    await page().execute(
      `window.__toggles = [];
       window.__ORVANE__.listen("tray-toggle-recording", (e) => window.__toggles.push(e.event));`,
    );
    await page().switchToWindow(mainHandle!);

    const main = windowsOf(programPid()).get("main")!;
    xdotool("windowactivate", "--sync", main.id, "key", "--clearmodifiers", "alt+F4");
    await waitFor("main hidden", () =>
      windowsOf(programPid()).get("main")?.mapped === false ? true : undefined,
    );
    await activateTestWindow();
    await mainWithoutFocus();

    const text = "Pas de traitement en cours.";
    await view.script(text);
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    await clickTray("Démarrer la dictée");
    const recording = await waitFor("a recording at the service", async () =>
      (await view.recordings()).find((r) => !before.has(r.session_id)),
    );
    await mic.play(1).exited;
    await clickTray("Démarrer la dictée");
    await waitFor("the recording stopped", async () =>
      (await view.recordings()).find((r) => r.session_id === recording.session_id)?.status !==
      "recording"
        ? true
        : undefined,
    );
    await waitFor("the text in the entry", () =>
      entryText(window!)?.endsWith(text) ? true : undefined,
    );
    expect(isWholeRun(await view.stored(recording.session_id))).toBe(true);

    await page().switchToWindow(overlayHandle!);
    expect(await page().execute<string[]>("return window.__toggles;")).toEqual([]);
    await page().switchToWindow(mainHandle!);
  });

  it("after one 502 on the claim, the next dictation's claim reaches the service", async () => {
    await service.control("POST", "/faults", {
      operation: "occupancy.claim",
      status: 502,
      times: 1,
    });
    for (const text of ["Premier essai.", "Second essai."]) {
      await view.script(text);
      await holdToDictate(1);
      await waitFor("the text in the entry", () =>
        entryText(window!)?.endsWith(text) ? true : undefined,
      );
    }
    const statuses = (await view.requests("occupancy.claim")).map((r) => r.status);
    expect(statuses.slice(-2)).toEqual([502, 200]);
  });

  it('a claim held by a web page brings the take-over dialog, and "Continuer" takes the slot', async () => {
    // The previous dictation gives the slot back after its delivery (and the overlay's notice).
    await slotFreed();
    await view.api(user.access_token, "PUT", "/api/v1/voice-recognition/occupancy/classic", {
      workstation_id: "ws-web-desktop",
      workstation_kind: "web-desktop",
      mode: "dictation",
      surface: "out-of-app",
      activity_id: "activite-web",
    });
    await clickTray("Démarrer la dictée");
    await waitFor("the take-over dialog", async () =>
      (await page().execute<boolean>(
        `return document.body.innerText.includes("Dictée déjà en cours") &&
            [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Continuer");`,
      ))
        ? true
        : undefined,
    );
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    // The dialog may have brought the main window forward: the practitioner is back in the other
    // application when the dictation starts and when it ends.
    await activateTestWindow();
    await page().execute(
      `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Continuer").click();`,
    );
    await waitFor("a recording at the service", async () =>
      (await view.recordings()).find((r) => !before.has(r.session_id)),
    );
    expect((await classicOccupant())?.workstation_id).not.toBe("ws-web-desktop");
    await view.script("Reprise.");
    // As in the tray's test: the capture under way and heard, and the other application in
    // front with the main window no longer focused, before the dictation ends.
    await waitFor("the capture running", () => (captureRunning() ? true : undefined));
    await mic.play(1).exited;
    await activateTestWindow();
    await mainWithoutFocus();
    await clickTray("Démarrer la dictée");
    await waitFor("the text in the entry", () =>
      entryText(window!)?.endsWith("Reprise.") ? true : undefined,
    );
    await slotFreed();
  });

  it("a socket cut whose resume is refused leaves no capture, the slot free and one toast", async () => {
    await watchToasts(page());
    await page().execute("window.__toasts.length = 0;");
    await service.control("POST", "/faults", {
      operation: "ws.resume_recording",
      status: 400,
      body: { code: "SESSION_NOT_FOUND", message: "Session introuvable" },
      times: 1,
    });
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    await clickTray("Démarrer la dictée");
    await waitFor("a recording at the service", async () =>
      (await view.recordings()).find((r) => !before.has(r.session_id)),
    );
    await waitFor("the capture running", () => (captureRunning() ? true : undefined));
    await service.control("POST", "/sockets/close", { code: 1006 });
    await waitFor("the capture stopped", () => (captureRunning() ? undefined : true));
    await slotFreed();
    await new Promise((r) => setTimeout(r, 2000));
    // The reconnection's notice is no error.
    const errors = (await toasts(page())).filter((t) => t.destructive);
    expect(errors).toHaveLength(1);
    expect(captureRunning()).toBe(false);
  });

  it("a recording_started past the bound leaves no capture and that recording stopped at the service", async () => {
    await service.control("POST", "/delays", {
      operation: "ws.start_recording",
      delay_ms: 11_000,
      times: 1,
    });
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    await clickTray("Démarrer la dictée");
    const late = await waitFor(
      "the late recording",
      async () => (await view.recordings()).find((r) => !before.has(r.session_id)),
      20_000,
    );
    await waitFor("the late recording stopped", async () =>
      (await view.recordings()).find((r) => r.session_id === late.session_id)?.status === "stopped"
        ? true
        : undefined,
    );
    expect(captureRunning()).toBe(false);
  });

  it("Quitter during a recording ends with status 0 within 2 s and leaves the recording whole", async () => {
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    await clickTray("Démarrer la dictée");
    const recording = await waitFor("a recording at the service", async () =>
      (await view.recordings()).find((r) => !before.has(r.session_id)),
    );
    await mic.play(1).exited;
    const asked = Date.now();
    try {
      await clickTray("Quitter");
    } catch (error) {
      // The program may be gone before the bus has sent its reply.
      expect(String(error)).toContain("NoReply");
    }
    const [status, ended] = await programEnd(exitRecord);
    expect(status).toBe(0);
    expect(ended - asked).toBeLessThanOrEqual(2_000);
    expect(driver.process.stdout + driver.process.stderr).not.toContain("terminate called");
    const stored = await view.stored(recording.session_id);
    expect(stored.length).toBeGreaterThan(0);
    expect(isWholeRun(stored)).toBe(true);
  });
});
