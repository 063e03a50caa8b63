import { act, cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";
import { OverlayCard } from "./overlay-card";
import { OverlayDiffList } from "./overlay-diff-list";
import OverlayPageBody from "./overlay-page-body";
import { applyOverlayEvent, INITIAL_PAGE_STATE, type OverlayPageState } from "./overlay-page-state";
import { waveBarHeights } from "./overlay-soundwave";
import { confirmHint, isApplePlatform } from "./overlay-texts";
import type { EditPreviewItem, OverlayState } from "./overlay-types";
import { previewCardHeight } from "./preview-card-height";

const recording: OverlayState = { ...INITIAL_PAGE_STATE.state, status: "recording" };
const edit: EditPreviewItem = {
  index: 1,
  kind: "replace",
  context: "Traitements.",
  contextTruncated: true,
  segments: [
    { kind: "removed", text: "Aucun traitement" },
    { kind: "added", text: "Ramipril 5 mg" },
    { kind: "equal", text: " le matin" },
  ],
  contextAfter: "Suite",
  contextAfterTruncated: true,
};

/** The page after a sequence of events. */
function after(...events: [string, unknown][]): OverlayPageState {
  return events.reduce(
    (page, [event, payload]) => applyOverlayEvent(page, event, payload).page,
    INITIAL_PAGE_STATE,
  );
}

const preview: [string, unknown] = [
  "orvane:deep-text",
  { message: "m", sticky: true, edits: [edit], container: { width: 640, height: 600 } },
];

describe("the page's events", () => {
  it.each<[string, [string, unknown][], Partial<OverlayPageState>]>([
    ["a state is stored", [["orvane:state", recording]], { state: recording }],
    [
      "an unknown status changes nothing",
      [["orvane:state", { ...recording, status: "paused" }]],
      { state: INITIAL_PAGE_STATE.state },
    ],
    ["a level is clamped", [["orvane:level", 3]], { level: 1 }],
    [
      "a NaN level is 0",
      [
        ["orvane:level", 0.5],
        ["orvane:level", Number.NaN],
      ],
      { level: 0 },
    ],
    ["a negative level is 0", [["orvane:level", -2]], { level: 0 }],
    ["a mode notice is shown", [["orvane:mode-notify", "assistant"]], { modeNotice: "assistant" }],
    ["an unknown mode is ignored", [["orvane:mode-notify", "dictée"]], { modeNotice: null }],
    [
      "a text notice is a non-sticky message",
      [["orvane:deep-text", "Inséré"]],
      { deepText: { message: "Inséré", sticky: false, detail: null, edits: null, total: 0 } },
    ],
    [
      "a preview keeps its edits and container height",
      [preview],
      {
        containerHeight: 600,
        deepText: { message: "m", sticky: true, detail: null, edits: [edit], total: 1 },
      },
    ],
    [
      "a preview's total counts the edits it does not detail",
      [["orvane:deep-text", { ...(preview[1] as object), total: 14 }]],
      { deepText: { message: "m", sticky: true, detail: null, edits: [edit], total: 14 } },
    ],
    ...[Number.NaN, 0, 2.5, "14"].map(
      (total): [string, [string, unknown][], Partial<OverlayPageState>] => [
        `a total of ${String(total)} counts the edits shown`,
        [["orvane:deep-text", { ...(preview[1] as object), total }]],
        { deepText: { message: "m", sticky: true, detail: null, edits: [edit], total: 1 } },
      ],
    ),
    [
      "an empty non-sticky message dismisses it",
      [preview, ["orvane:deep-text", { message: "", sticky: false }]],
      { deepText: null, containerHeight: 0 },
    ],
    [
      "a collapse marks the preview",
      [preview, ["orvane:deep-text-collapse", null]],
      { collapsing: true },
    ],
    ["an error is shown", [["orvane:error", "⚠ Échec"]], { error: "⚠ Échec" }],
    [
      "a recording drops every notice",
      [
        preview,
        ["orvane:error", "x"],
        ["orvane:mode-notify", "assistant"],
        ["orvane:state", recording],
      ],
      { deepText: null, error: null, modeNotice: null, containerHeight: 0, collapsing: false },
    ],
  ])("%s", (_name, events, expected) => {
    expect(after(...events)).toMatchObject(expected);
  });

  it.each<[string, unknown, Record<string, string>]>([
    ["orvane:mode-notify", "dictation", { modeNotice: "start" }],
    ["orvane:deep-text", "Inséré", { deepText: "start" }],
    ["orvane:deep-text", { message: "m", sticky: true }, { deepText: "cancel" }],
    ["orvane:error", "x", { error: "start" }],
    ["orvane:state", recording, { deepText: "cancel" }],
  ])("%s %j asks for the timers %j", (event, payload, timers) => {
    expect(applyOverlayEvent(INITIAL_PAGE_STATE, event, payload).timers).toEqual(timers);
  });
});

describe("previewCardHeight", () => {
  it.each([
    [
      "no measure, a tall window",
      { windowHeight: 600, containerHeight: 600, naturalHeight: null },
      320,
      false,
    ],
    [
      "no measure, a window still small",
      { windowHeight: 64, containerHeight: 0, naturalHeight: null },
      64,
      false,
    ],
    [
      "no measure, the announced container",
      { windowHeight: 64, containerHeight: 600, naturalHeight: null },
      64,
      false,
    ],
    [
      "a short content keeps the base",
      { windowHeight: 600, containerHeight: 0, naturalHeight: 120 },
      320,
      false,
    ],
    [
      "a long content fills the window",
      { windowHeight: 600, containerHeight: 0, naturalHeight: 450 },
      450,
      false,
    ],
    [
      "a content taller than the window overflows",
      { windowHeight: 600, containerHeight: 0, naturalHeight: 900 },
      600,
      true,
    ],
    [
      "a small window takes the announced container",
      { windowHeight: 150, containerHeight: 600, naturalHeight: 500 },
      150,
      false,
    ],
  ])("%s", (_name, measures, height, overflowing) => {
    expect(previewCardHeight({ ...measures, collapsing: false })).toEqual({ height, overflowing });
  });

  it("is the compact height while collapsing", () => {
    expect(
      previewCardHeight({
        windowHeight: 600,
        containerHeight: 600,
        naturalHeight: 450,
        collapsing: true,
      }).height,
    ).toBe(64);
  });
});

describe("OverlaySoundwave", () => {
  it("at level 1 gives 11.55 px to bar 0 and 21.30 px to bar 8", () => {
    const bars = waveBarHeights(1);
    expect(bars).toHaveLength(16);
    expect(bars[0]).toBeCloseTo(11.55, 2);
    expect(bars[8]).toBeCloseTo(21.3, 2);
    expect(Math.max(...bars)).toBeLessThanOrEqual(22);
    expect(waveBarHeights(Number.NaN).every((h) => h === 3)).toBe(true);
  });
});

describe("OverlayCard", () => {
  it.each<[string, Partial<OverlayPageState>, string | null]>([
    ["the error before a mode notice", { error: "⚠ Échec", modeNotice: "assistant" }, "⚠ Échec"],
    [
      "the message with its detail",
      { deepText: { message: "Inséré", sticky: false, detail: "3 mots", edits: null, total: 0 } },
      "Inséré 3 mots",
    ],
    [
      "an empty message as an empty field",
      { deepText: { message: "", sticky: false, detail: null, edits: null, total: 0 } },
      "(champ vide)",
    ],
    ["the mode notice", { modeNotice: "assistant" }, "Mode assistant IA"],
    ["processing", { state: { ...recording, status: "processing" } }, "Transcription…"],
    ["the wave otherwise", { state: recording, level: 1 }, null],
  ])("shows %s", (_name, page, text) => {
    render(<OverlayCard page={{ ...INITIAL_PAGE_STATE, ...page }} />);
    const card = screen.getByTestId("overlay-card");
    if (text === null) expect(within(card).getAllByTestId("wave-bar")).toHaveLength(16);
    else expect(card).toHaveTextContent(text);
  });
});

describe("OverlayDiffList", () => {
  it("shows the context, the marked segments and the count left over", () => {
    render(<OverlayDiffList edits={[edit]} total={3} />);
    const list = screen.getByRole("list");
    expect(list).toHaveTextContent(
      "1Remplacement…Traitements. −Aucun traitement+Ramipril 5 mg le matin Suite…",
    );
    expect(list).toHaveTextContent("+2 autres modifications non détaillées");
    expect(list.querySelector("del")).toHaveTextContent("Aucun traitement");
    expect(list.querySelector("ins")).toHaveTextContent("Ramipril 5 mg");
  });
});

describe("confirmHint", () => {
  it.each([
    [
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)",
      true,
      "⌘⏎ appliquer · ⌘. annuler · SpeechMike F1/F2 · ou dites « applique » / « annule »",
    ],
    [
      "Mozilla/5.0 (X11; Linux x86_64)",
      false,
      "Ctrl+⏎ appliquer · Ctrl+. annuler · SpeechMike F1/F2 · ou dites « applique » / « annule »",
    ],
  ])("for %s", (agent, apple, hint) => {
    expect(isApplePlatform(agent)).toBe(apple);
    expect(confirmHint(apple)).toBe(hint);
  });
});

describe("OverlayPage in the shell", () => {
  let bridge: ReturnType<typeof installFakeBridge>;
  beforeEach(() => {
    bridge = installFakeBridge();
    bridge.on("plugin:window|set_focusable", () => null);
    vi.spyOn(console, "info").mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    bridge.remove();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  async function mounted() {
    const view = render(<OverlayPageBody />);
    await vi.waitFor(() => expect(bridge.listenerCount("orvane:error")).toBe(1));
    return view;
  }

  it("becomes non-focusable, shows a notice for its time, and stops listening when it ends", async () => {
    const view = await mounted();
    expect(bridge.callsTo("plugin:window|set_focusable")[0]!.args).toMatchObject({ value: false });
    vi.useFakeTimers();
    act(() => bridge.deliver("orvane:error", "⚠ Rien n’a été modifié"));
    expect(screen.getByTestId("overlay-card")).toHaveTextContent("⚠ Rien n’a été modifié");
    act(() => void vi.advanceTimersByTime(4_999));
    act(() => bridge.deliver("orvane:mode-notify", "assistant"));
    expect(screen.getByTestId("overlay-card")).toHaveTextContent("⚠");
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.getByTestId("overlay-card")).toHaveTextContent("Mode assistant IA");
    act(() => void vi.advanceTimersByTime(2_500));
    expect(screen.getByTestId("overlay-card")).not.toHaveTextContent("Mode assistant IA");
    view.unmount();
    expect(bridge.listenerCount()).toBe(0);
  });

  it("turns into the preview card and back on a recording", async () => {
    await mounted();
    act(() => bridge.deliver(...preview));
    expect(screen.getByTestId("overlay-preview")).toHaveTextContent("Confirmer la modification");
    expect(screen.getByTestId("overlay-preview")).not.toHaveTextContent("non détaillée");
    act(() => bridge.deliver(preview[0], { ...(preview[1] as object), total: 14 }));
    expect(screen.getByTestId("overlay-preview")).toHaveTextContent(
      "+13 autres modifications non détaillées",
    );
    act(() => bridge.deliver("orvane:state", recording));
    expect(screen.queryByTestId("overlay-preview")).toBeNull();
    expect(screen.getByTestId("overlay-card")).toBeInTheDocument();
  });
});
