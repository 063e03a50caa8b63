import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { ShortcutFailureStore, ShortcutRecorderStore } from "../dictation";
import { DEFAULT_SHORTCUTS, SettingsStore } from "../shared/settings";
import { comboFromKeyEvent } from "./shortcut-recorder";
import { ShortcutSettingRow, ShortcutsPane, SHORTCUT_TEXTS } from "./shortcuts-pane";

type Press = [
  key: string,
  mods?: { ctrl?: boolean; shift?: boolean; alt?: boolean; meta?: boolean },
];

/** Holds modifiers down as a keyboard does: each press carries those held before it. */
function press(...keys: Press[]) {
  for (const [key, mods = {}] of keys) {
    fireEvent.keyDown(window, {
      key,
      ctrlKey: !!mods.ctrl,
      shiftKey: !!mods.shift,
      altKey: !!mods.alt,
      metaKey: !!mods.meta,
    });
  }
}

const recorder = (name: string) => screen.getByRole("button", { name });

beforeEach(() => {
  SettingsStore.getState().resetShortcuts();
  ShortcutRecorderStore.setState({ activeId: null });
  ShortcutFailureStore.setState({ failures: {} });
});

describe("comboFromKeyEvent", () => {
  const event = (
    key: string,
    mods: Partial<Record<"ctrl" | "shift" | "alt" | "meta", boolean>>,
  ) => ({
    key,
    ctrlKey: !!mods.ctrl,
    shiftKey: !!mods.shift,
    altKey: !!mods.alt,
    metaKey: !!mods.meta,
  });
  it.each([
    ["Shift", { shift: true }, null],
    ["Control", { ctrl: true }, null],
    ["M", { ctrl: true, shift: true }, "Ctrl+Shift+M"],
    ["d", { ctrl: true, alt: true }, "Ctrl+Alt+D"],
    [" ", { ctrl: true, shift: true }, "Ctrl+Shift+Space"],
    ["F5", {}, "F5"],
    ["ArrowUp", { meta: true, alt: true }, "Alt+Meta+ArrowUp"],
    ["∂", { alt: true }, "Alt+∂"],
  ])("%j with %j gives %s", (key, mods, combo) => {
    expect(comboFromKeyEvent(event(key, mods))).toBe(combo);
  });
});

describe("ShortcutSettingRow", () => {
  it("records Ctrl, Shift, M after Shift alone recorded nothing", async () => {
    act(() => SettingsStore.getState().setShortcut("switchMode", "Ctrl+K"));
    render(<ShortcutSettingRow action="pushToTalk" label="PTT" />);
    await userEvent.click(recorder("PTT"));
    expect(recorder("PTT")).toHaveTextContent("Appuyez...");
    press(["Shift", { shift: true }]);
    fireEvent.keyUp(window, { key: "Shift" });
    expect(recorder("PTT")).toHaveTextContent("Appuyez...");
    press(
      ["Control", { ctrl: true }],
      ["Shift", { ctrl: true, shift: true }],
      ["M", { ctrl: true, shift: true }],
    );
    expect(SettingsStore.getState().shortcuts.pushToTalk).toBe("Ctrl+Shift+M");
    expect(recorder("PTT")).toHaveTextContent("Ctrl+Shift+M");
    expect(ShortcutRecorderStore.getState().activeId).toBeNull();
  });

  it.each([
    ["another global action's", "Ctrl+Shift+M", ["M", { ctrl: true, shift: true }] as Press],
    ["an in-app action's", "F5", ["F5"] as Press],
  ])(
    "a combination in use (%s) keeps listening; Escape leaves the old value",
    async (_, __, key) => {
      render(<ShortcutSettingRow action="toggleDictation" label="Bascule" />);
      await userEvent.click(recorder("Bascule"));
      press(key);
      expect(recorder("Bascule")).toHaveTextContent("Déjà utilisé…");
      expect(ShortcutRecorderStore.getState().activeId).not.toBeNull();
      press(["Escape"]);
      expect(recorder("Bascule")).toHaveTextContent(DEFAULT_SHORTCUTS.toggleDictation);
      expect(SettingsStore.getState().shortcuts.toggleDictation).toBe(
        DEFAULT_SHORTCUTS.toggleDictation,
      );
    },
  );

  it("a second recorder ends the first without a change, and a press outside ends it too", async () => {
    render(
      <>
        <ShortcutSettingRow action="pushToTalk" label="PTT" />
        <ShortcutSettingRow action="switchMode" label="Mode" />
        <p>ailleurs</p>
      </>,
    );
    await userEvent.click(recorder("PTT"));
    await userEvent.click(recorder("Mode"));
    expect(recorder("PTT")).toHaveTextContent("Ctrl+Alt+D");
    expect(recorder("Mode")).toHaveTextContent("Appuyez...");
    press(["K", { ctrl: true }]);
    expect(SettingsStore.getState().shortcuts).toMatchObject({
      pushToTalk: "Ctrl+Alt+D",
      switchMode: "Ctrl+K",
    });
    await userEvent.click(recorder("PTT"));
    await userEvent.click(screen.getByText("ailleurs"));
    expect(ShortcutRecorderStore.getState().activeId).toBeNull();
    expect(SettingsStore.getState().shortcuts.pushToTalk).toBe("Ctrl+Alt+D");
  });

  it("no key press reaches the page while it listens", async () => {
    const seen: string[] = [];
    const listener = (e: KeyboardEvent) => seen.push(e.key);
    window.addEventListener("keydown", listener);
    render(<ShortcutSettingRow action="pushToTalk" label="PTT" />);
    await userEvent.click(recorder("PTT"));
    press(["F9"]);
    window.removeEventListener("keydown", listener);
    expect(seen).toEqual([]);
  });

  it("warns of a reserved combination and of a refused registration", () => {
    act(() => {
      SettingsStore.getState().setShortcut("pushToTalk", "Ctrl+Space");
      ShortcutFailureStore.getState().setFailure("pushToTalk", "déjà pris");
    });
    render(<ShortcutSettingRow action="pushToTalk" label="PTT" />);
    expect(screen.getByRole("img", { name: SHORTCUT_TEXTS.reserved })).toBeInTheDocument();
    expect(
      screen.getByRole("img", { name: "Raccourci non actif : déjà pris" }),
    ).toBeInTheDocument();
  });
});

describe("ShortcutsPane", () => {
  it("resets the four global actions and leaves the in-app ones", async () => {
    act(() => {
      SettingsStore.getState().setShortcut("switchMode", "Ctrl+K");
      SettingsStore.getState().setShortcut("toggleRecording", "F6");
    });
    render(<ShortcutsPane />);
    await userEvent.click(screen.getByRole("button", { name: "Réinitialiser" }));
    expect(SettingsStore.getState().shortcuts).toMatchObject({
      switchMode: "Ctrl+Shift+M",
      toggleRecording: "F6",
    });
  });
});
