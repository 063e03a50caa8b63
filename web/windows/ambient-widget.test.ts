import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../account";
import {
  AMBIENT_WIDGET_AUTO_START_EVENT,
  AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT,
  consumeAmbientWidgetDeliverPending,
  consumeAmbientWidgetPending,
  emitAmbientWidgetDeliverDocument,
  hideAmbientWidget,
  peekAmbientWidgetDeliverPending,
  readAmbientDelivery,
  setAmbientWidgetWindowSystem,
  showAmbientWidget,
} from "./ambient-widget";
import { fakeSystem, fakeWindow } from "./fake-window";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  localStorage.clear();
});
afterEach(() => {
  setAmbientWidgetWindowSystem(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const eventsOf = (system: ReturnType<typeof fakeSystem>) => system.emitted.map((e) => e.event);

describe("showAmbientWidget", () => {
  it("shows the widget on top, placed, pinned and unfocusable, then asks it to start", async () => {
    const window = fakeWindow();
    const system = fakeSystem(window);
    setAmbientWidgetWindowSystem(system);
    await showAmbientWidget({ position: "bottom-right", autoStart: true });
    expect(window.log).toEqual([
      "setAlwaysOnTop",
      "setVisibleOnAllWorkspaces",
      "setSize",
      "currentMonitor",
      "setPosition",
      "show",
      "setFocusable",
    ]);
    expect(window.size).toEqual({ width: 300, height: 248 });
    expect(window.position).toEqual({ x: 1440 - 24 - 300, y: 900 - 24 - 248 });
    expect(system.commands).toEqual(["pin_floating_windows_to_all_desktops"]);
    await vi.advanceTimersByTimeAsync(200);
    // The widget page consumes the mark: the last repeat is not sent.
    expect(consumeAmbientWidgetPending()).toBe("toggle");
    await vi.advanceTimersByTimeAsync(400);
    expect(eventsOf(system)).toEqual([
      AMBIENT_WIDGET_AUTO_START_EVENT,
      AMBIENT_WIDGET_AUTO_START_EVENT,
    ]);
  });

  it("keeps its position without forcePosition, and goes on past failing steps", async () => {
    const window = fakeWindow({ failing: ["setAlwaysOnTop", "setFocusable"] });
    setAmbientWidgetWindowSystem(fakeSystem(window));
    await showAmbientWidget({ position: "top-left", forcePosition: false });
    expect(window.position).toBeNull();
    expect(window.visible).toBe(true);
    await hideAmbientWidget();
    expect(window.visible).toBe(false);
  });

  it("fails without the window, so that the caller runs the consultation itself", async () => {
    setAmbientWidgetWindowSystem(fakeSystem(null));
    await expect(showAmbientWidget({ autoStart: true })).rejects.toThrow();
    expect(consumeAmbientWidgetPending()).toBeNull();
  });
});

describe("the delivery mailbox", () => {
  it.each([
    ["not JSON", "{observation"],
    ["no text", JSON.stringify({ recordId: "r1" })],
    ["a blank text", JSON.stringify({ observationText: "  \n", recordId: null })],
    ["a number", JSON.stringify({ observationText: 12 })],
    ["null", "null"],
  ])("reads %s as nothing", (_name, stored) => {
    localStorage.setItem("orvane:ambient-widget-deliver-pending:anon:unassigned", stored);
    expect(consumeAmbientWidgetDeliverPending()).toBeNull();
    // A corrupt value does not stay to be read again.
    expect(localStorage.length).toBe(0);
  });

  it("keeps one delivery per account, read once", () => {
    AuthStore.setState({ authReady: true, isAuthenticated: false, anonId: "a1" });
    expect(readAmbientDelivery({ observationText: "Examen normal.", recordId: 7 })).toEqual({
      observationText: "Examen normal.",
      recordId: null,
    });
    void emitAmbientWidgetDeliverDocument({ observationText: "Examen normal.", recordId: "r1" });
    expect(localStorage.getItem("orvane:ambient-widget-deliver-pending:anon:a1")).not.toBeNull();
    expect(consumeAmbientWidgetDeliverPending()).toEqual({
      observationText: "Examen normal.",
      recordId: "r1",
    });
    expect(peekAmbientWidgetDeliverPending()).toBeNull();
  });

  it("repeats the event once after 150 ms while nobody took it", async () => {
    const system = fakeSystem(fakeWindow());
    setAmbientWidgetWindowSystem(system);
    const delivery = { observationText: "Observation.", recordId: null };
    await emitAmbientWidgetDeliverDocument(delivery);
    await vi.advanceTimersByTimeAsync(150);
    expect(eventsOf(system)).toEqual([
      AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT,
      AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT,
    ]);
    consumeAmbientWidgetDeliverPending();
    await emitAmbientWidgetDeliverDocument(delivery);
    consumeAmbientWidgetDeliverPending();
    await vi.advanceTimersByTimeAsync(150);
    expect(system.emitted).toHaveLength(3);
  });
});
