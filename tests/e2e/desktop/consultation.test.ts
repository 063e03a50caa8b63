// A teleconsultation in the ambient widget, end to end: the real program under the driver, the
// local service with scripted transcripts, the private sound server (the test microphone and
// a tone on the default output), and a dictation in the main window while the widget listens.
// The widget's native capture keeps its sound-server streams through the dictation, which
// records through its page's own capture; the observation reaches a new document and the
// session bus sees its notification.
import { execFileSync, spawn } from "node:child_process";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { Process, repoRoot, waitFor } from "../../../scripts/harness/app";
import type { Session } from "../../../scripts/harness/webdriver";
import {
  isWholeRun,
  localDocuments,
  pageAnonymousId,
  useDictationProgram,
  xdotool,
} from "./dictation-support";

const CONSULTATION =
  "Le patient tousse depuis trois jours, sans fièvre. Auscultation normale. Repos et hydratation.";
const DICTATION = "Courrier au confrère pour le suivi de la toux.";
const CHUNK_SECONDS = 4096 / 16000;

const fakeNotifications = resolve(
  process.env.ORVANE_BUILD ?? resolve(repoRoot, "build"),
  "tests/native/orvane-fake-notifications",
);

interface SourceOutput {
  index: number;
  source: string;
}

describe("a teleconsultation in the widget beside a dictation", () => {
  let notifications: Process | undefined;
  let monitor: Process | undefined;
  // The session bus's notification service and its listener come first: the program finds the
  // service as it starts.
  const desk = useDictationProgram("orvane-consultation-", async () => {
    notifications = new Process(fakeNotifications, []);
    monitor = new Process("dbus-monitor", [
      "--session",
      "interface='org.freedesktop.Notifications',member='Notify'",
    ]);
    await notifications.waitForOutput("ready");
    await monitor.waitForOutput("NameAcquired");
  });
  const page = (): Session => desk.page;
  const handles = new Map<string, string>();

  const pulse = (...args: string[]) =>
    execFileSync("pactl", args, {
      encoding: "utf8",
      env: { ...process.env, ...desk.mic.env },
    });

  /** The recording streams of the sound server, with the name of the source each one reads. */
  function sourceOutputs(): SourceOutput[] {
    const sources = new Map(
      pulse("list", "sources", "short")
        .trim()
        .split("\n")
        .map((line) => line.split("\t"))
        .map(([index, name]) => [index!, name!]),
    );
    return pulse("list", "source-outputs", "short")
      .trim()
      .split("\n")
      .filter(Boolean)
      .map((line) => line.split("\t"))
      .map(([index, source]) => ({
        index: Number(index),
        source: sources.get(source!) ?? source!,
      }));
  }

  async function switchTo(name: "main" | "ambient-widget"): Promise<void> {
    await page().switchToWindow(handles.get(name)!);
  }

  async function newRecording(before: Set<string>): Promise<string> {
    const row = await waitFor("a new recording at the service", async () =>
      (await desk.view.recordings()).find((r) => !before.has(r.session_id)),
    );
    return row.session_id;
  }

  const knownRecordings = async () =>
    new Set((await desk.view.recordings()).map((r) => r.session_id));

  async function clickIn(selector: string): Promise<void> {
    const element = await waitFor(`${selector} on the page`, async () => {
      try {
        return await page().findElement(selector);
      } catch {
        return undefined;
      }
    });
    await page().click(element);
  }

  beforeAll(async () => {
    await waitFor("the main page and the widget's", async () => {
      for (const handle of await page().windowHandles()) {
        await page().switchToWindow(handle);
        const search = await page().execute<string>("return location.search;");
        handles.set(new URLSearchParams(search).get("view") ?? "main", handle);
      }
      return handles.has("main") && handles.has("ambient-widget")
        ? true
        : undefined;
    });
  });

  afterAll(async () => {
    await monitor?.stop();
    await notifications?.stop();
  });

  it("records both whole, keeps the widget's streams, and delivers the observation into a new document", async () => {
    await switchTo("main");
    const anonymousId = await pageAnonymousId(page());

    // The widget: teleconsultation on, then the listening.
    await switchTo("ambient-widget");
    await clickIn('[data-testid="ambient-widget-teleconsult"]');
    await waitFor("the teleconsultation setting", async () =>
      (
        await page().execute<string | null>(
          `return localStorage.getItem("orvane-settings");`,
        )
      )?.includes('"ambientTeleconsultation":true')
        ? true
        : undefined,
    );
    // The test microphone's own remap stream is the server's, not ours.
    const servers = new Set(sourceOutputs().map((s) => s.index));
    const ours = () => sourceOutputs().filter((s) => !servers.has(s.index));
    let before = await knownRecordings();
    await clickIn('button[aria-label="Démarrer l’écoute ambiante"]');
    const consultation = await newRecording(before);
    await desk.view.service.control("POST", "/transcripts", {
      session_id: consultation,
      text: CONSULTATION,
    });

    // The widget's capture: the microphone and the default output's monitor.
    const widgetStreams = await waitFor(
      "the widget's two recording streams",
      async () => {
        const streams = ours();
        return streams.some((s) => s.source === "orvane_speakers.monitor") &&
          streams.some((s) => s.source === "orvane_test_mic")
          ? streams
          : undefined;
      },
    );
    const tone = spawn(
      "bash",
      [
        "-c",
        "sox -n -r 48000 -c 2 -t wav - synth 60 sine 440 vol 0.5 | paplay -d orvane_speakers",
      ],
      { stdio: "ignore", env: { ...process.env, ...desk.mic.env } },
    );
    try {
      // A 5 s dictation from the main window while the widget listens.
      await switchTo("main");
      before = await knownRecordings();
      xdotool("keydown", "ctrl+alt+d");
      let during: SourceOutput[];
      let dictation: string;
      try {
        dictation = await newRecording(before);
        await desk.view.service.control("POST", "/transcripts", {
          session_id: dictation,
          text: DICTATION,
        });
        const playing = desk.mic.play(5);
        // The page's own capture opens the microphone a second time.
        during = await waitFor(
          "the page's capture beside the widget's",
          async () => {
            const streams = ours();
            return streams.length > widgetStreams.length ? streams : undefined;
          },
        );
        await playing.exited;
      } finally {
        xdotool("keyup", "d", "alt", "ctrl");
      }
      await waitFor("the dictation's recording closed", async () =>
        (await desk.view.recordings()).find(
          (r) => r.session_id === dictation && r.status === "stopped",
        ),
      );
      expect(isWholeRun(await desk.view.stored(dictation))).toBe(true);

      const indices = (streams: SourceOutput[]) => streams.map((s) => s.index);
      expect(indices(during)).toEqual(
        expect.arrayContaining(indices(widgetStreams)),
      );
      expect(indices(sourceOutputs())).toEqual(
        expect.arrayContaining(indices(widgetStreams)),
      );

      // Away from the dictation's document: the observation needs one of its own.
      await page().execute(
        `history.pushState({}, "", "/documents"); dispatchEvent(new PopStateEvent("popstate"));`,
      );
      const earlier = new Set((await localDocuments(page(), anonymousId)).map((d) => d.id));

      await switchTo("ambient-widget");
      expect(indices(sourceOutputs())).toEqual(
        expect.arrayContaining(indices(widgetStreams)),
      );
      await clickIn('[data-testid="ambient-widget-finish"]');
      // The stop, as closely as the sound server shows it.
      const widgetIndices = indices(widgetStreams);
      let stopped = 0;
      while (!stopped) {
        if (!sourceOutputs().some((s) => widgetIndices.includes(s.index)))
          stopped = Date.now();
        else await new Promise((r) => setTimeout(r, 20));
      }
      await waitFor("the consultation's recording closed", async () =>
        (await desk.view.recordings()).find(
          (r) => r.session_id === consultation && r.status === "stopped",
        ),
      );

      const sequence = await desk.view.stored(consultation);
      expect(isWholeRun(sequence)).toBe(true);
      // The service's span of the recording: from the first frame (sent once its 4,096 samples
      // were in) to the capture's stop.
      const { frames } = (await desk.view.service.control(
        "GET",
        `/recordings/${consultation}/frames`,
      )) as { frames: { received_at: number }[] };
      const seconds = (stopped - frames[0]!.received_at) / 1000 + CHUNK_SECONDS;
      // Both ends are seen late by a few tens of milliseconds (the first frame at the service,
      // the stop through pactl polled here), more on a busy machine: two chunks of slack, while
      // a lost stretch of the recording would be many more.
      expect(
        Math.abs(sequence.length - seconds / CHUNK_SECONDS),
      ).toBeLessThanOrEqual(2);

      await switchTo("main");
      const delivered = await waitFor(
        "the observation in a new document",
        async () =>
          (await localDocuments(page(), anonymousId)).find(
            (d) => !earlier.has(d.id) && d.textContent.includes(CONSULTATION),
          ),
      );
      expect(delivered.textContent).not.toContain(DICTATION);

      await monitor!.waitForOutput(
        "Observation livrée dans le document",
        10_000,
      );
      const calls = monitor!.stdout
        .split("method call")
        .filter((c) => c.includes("member=Notify"));
      expect(calls).toHaveLength(1);
      expect(calls[0]).toContain('string "Vantrel Orvane"');
      expect(calls[0]).toContain(
        'string "Observation livrée dans le document"',
      );
    } finally {
      tone.kill();
    }
  });
});
