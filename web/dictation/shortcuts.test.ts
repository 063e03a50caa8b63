import { describe, expect, it } from "vitest";
import { matchesShortcut, ShortcutFailureStore, toAccelerator } from "./shortcuts";

describe("toAccelerator", () => {
  it.each([
    ["", ""],
    ["Ctrl+Shift+Space", "Control+Shift+Space"],
    ["Ctrl+Alt+D", "Control+Alt+D"],
    ["Meta+ ", "Super+Space"],
    ["Alt+SPACE", "Alt+Space"],
    ["F5", "F5"],
  ])("%j → %j", (combo, accelerator) => expect(toAccelerator(combo)).toBe(accelerator));
});

describe("matchesShortcut", () => {
  const key = (k: string, mods = "") => ({
    key: k,
    ctrlKey: mods.includes("c"),
    shiftKey: mods.includes("s"),
    altKey: mods.includes("a"),
  });
  it.each([
    ["F5", key("F5"), true],
    ["F5", key("F5", "c"), false],
    ["Ctrl+Shift+Space", key(" ", "cs"), true],
    ["Ctrl+Shift+Space", key(" ", "csa"), false],
    ["Ctrl+Alt+D", key("d", "ca"), true],
    ["Ctrl+Alt+D", key("e", "ca"), false],
    ["Meta+K", key("k"), true],
    ["", key(""), false],
    ["   ", key(" "), false],
    ["Ctrl+", key("", "c"), false],
  ])("%j against %j → %s", (combo, event, expected) =>
    expect(matchesShortcut(event, combo)).toBe(expected),
  );
});

it("a failure is stored per action and removed by a later success", () => {
  const { setFailure } = ShortcutFailureStore.getState();
  setFailure("pushToTalk", "déjà pris");
  setFailure("switchMode", "invalide");
  setFailure("pushToTalk", null);
  expect(ShortcutFailureStore.getState().failures).toEqual({ switchMode: "invalide" });
});
