import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DESKTOP_BRIDGE_PROPERTY } from "../shared/platform";
import { SettingsStore } from "../shared/settings";
import { ToastStore } from "../shared/ui";
import {
  setGlobalShortcutFacility,
  useGlobalShortcuts,
  type ShortcutCommands,
} from "./global-shortcuts";
import { ShortcutFailureStore, ShortcutRecorderStore } from "./shortcuts";

type Handler = (event: { shortcut: string; state: "Pressed" | "Released"; time?: number }) => void;

function Host({ commands }: { commands: ShortcutCommands }) {
  useGlobalShortcuts(commands);
  return null;
}

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe("useGlobalShortcuts in the desktop shell", () => {
  const handlers = new Map<string, Handler>();
  const calls: string[] = [];
  let refuse = new Set<string>();
  const commands = {
    toggle: vi.fn(),
    switchMode: vi.fn(),
    unifiedPushToTalk: { press: vi.fn(), release: vi.fn(), cancel: vi.fn() },
    ambient: { toggle: vi.fn() },
  };

  beforeEach(() => {
    (window as unknown as Record<string, unknown>)[DESKTOP_BRIDGE_PROPERTY] = {};
    handlers.clear();
    calls.length = 0;
    refuse = new Set(["Control+Shift+M"]);
    ToastStore.setState({ toasts: [] });
    SettingsStore.getState().resetShortcuts();
    setGlobalShortcutFacility(async () => ({
      register: async (shortcut, handler) => {
        calls.push(`register ${shortcut}`);
        if (refuse.has(shortcut)) throw new Error("déjà pris");
        handlers.set(shortcut, handler);
      },
      unregister: async (shortcut) => {
        calls.push(`unregister ${shortcut}`);
        handlers.delete(shortcut);
      },
    }));
  });
  afterEach(() => {
    delete (window as unknown as Record<string, unknown>)[DESKTOP_BRIDGE_PROPERTY];
  });

  it("registers the four, reports a refused one once, and dispatches by state", async () => {
    render(<Host commands={commands} />);
    await flush();
    expect([...handlers.keys()]).toEqual([
      "Control+Alt+D",
      "Control+Shift+Space",
      "Control+Shift+A",
    ]);
    expect(ShortcutFailureStore.getState().failures).toEqual({ switchMode: "déjà pris" });
    expect(ToastStore.getState().toasts.map((t) => t.description)).toEqual([
      "« Basculer Dictée / Assistant » (Control+Shift+M) n'a pas pu être enregistré : déjà pris",
    ]);
    handlers.get("Control+Alt+D")?.({ shortcut: "ctrl+alt+KeyD", state: "Pressed", time: 1000 });
    handlers.get("Control+Alt+D")?.({ shortcut: "ctrl+alt+KeyD", state: "Released", time: 1600 });
    handlers.get("Control+Shift+Space")?.({ shortcut: "", state: "Released" });
    handlers.get("Control+Shift+A")?.({ shortcut: "", state: "Pressed" });
    // With the key events' own times, which tell the press's length.
    expect(commands.unifiedPushToTalk.press.mock.calls).toEqual([[1000]]);
    expect(commands.unifiedPushToTalk.release.mock.calls).toEqual([[1600]]);
    expect(commands.toggle).not.toHaveBeenCalled();
    expect(commands.ambient.toggle).toHaveBeenCalledTimes(1);
  });

  it("a change of shortcuts unregisters the old combinations before registering the new", async () => {
    refuse.clear();
    render(<Host commands={commands} />);
    await flush();
    calls.length = 0;
    act(() => SettingsStore.getState().setShortcut("pushToTalk", "Ctrl+Alt+P"));
    await flush();
    expect(calls.filter((c) => c.includes("Control+Alt+"))).toEqual([
      "unregister Control+Alt+D",
      "unregister Control+Alt+P",
      "register Control+Alt+P",
    ]);
    expect(handlers.has("Control+Alt+D")).toBe(false);
  });

  it("lets go of the four while a recorder captures and takes them again after", async () => {
    refuse.clear();
    render(<Host commands={commands} />);
    await flush();
    act(() => ShortcutRecorderStore.getState().startRecording("recorder"));
    await flush();
    expect([...handlers.keys()]).toEqual([]);
    calls.length = 0;
    act(() => ShortcutRecorderStore.getState().stopRecording("other"));
    await flush();
    expect(calls).toEqual([]);
    act(() => ShortcutRecorderStore.getState().stopRecording("recorder"));
    await flush();
    expect([...handlers.keys()]).toEqual([
      "Control+Alt+D",
      "Control+Shift+Space",
      "Control+Shift+M",
      "Control+Shift+A",
    ]);
  });
});

describe("useGlobalShortcuts in a browser", () => {
  it("F5 toggles; the push-to-talk keys press once until released, and a lost focus cancels", () => {
    SettingsStore.getState().resetShortcuts();
    const commands = {
      toggle: vi.fn(),
      unifiedPushToTalk: { press: vi.fn(), release: vi.fn(), cancel: vi.fn() },
    };
    render(<Host commands={commands} />);
    const key = (type: string, init: KeyboardEventInit) =>
      window.dispatchEvent(new KeyboardEvent(type, { cancelable: true, ...init }));
    key("keydown", { key: "F5" });
    key("keydown", { key: "d", ctrlKey: true, altKey: true });
    key("keydown", { key: "d", ctrlKey: true, altKey: true, repeat: true });
    key("keyup", { key: "d", ctrlKey: false, altKey: true });
    key("keydown", { key: "d", ctrlKey: true, altKey: true });
    window.dispatchEvent(new Event("blur"));
    expect(commands.toggle).toHaveBeenCalledTimes(1);
    expect(commands.unifiedPushToTalk.press).toHaveBeenCalledTimes(2);
    expect(commands.unifiedPushToTalk.release).toHaveBeenCalledTimes(1);
    expect(commands.unifiedPushToTalk.cancel).toHaveBeenCalledTimes(1);
  });
});
