import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  DEFAULT_DEVICE_BUTTONS,
  DEFAULT_SHORTCUTS,
  defaultSettings,
  GLOBAL_SHORTCUT_ACTIONS,
  isReservedCombo,
  migrateSettings,
  SETTINGS_STORAGE_KEY,
} from "./record";

type Store = typeof import("./store");

/** Creates the store afresh, as a page load does, over what web storage holds now. */
async function loadStore(stored?: unknown): Promise<Store> {
  if (stored !== undefined) {
    window.localStorage.setItem(
      SETTINGS_STORAGE_KEY,
      typeof stored === "string" ? stored : JSON.stringify(stored),
    );
  }
  vi.resetModules();
  return import("./store");
}

function storedRecord() {
  return JSON.parse(window.localStorage.getItem(SETTINGS_STORAGE_KEY) ?? "null");
}

describe("migrateSettings", () => {
  it("repairs the two old shortcuts, drops unknown actions and the retired field", () => {
    const migrated = migrateSettings(
      {
        shortcuts: { switchMode: "Ctrl+<", pushToTalk: "Ctrl+Space", newParagraph: "F9", old: "X" },
        deepTextEditEnabled: true,
        language: "en-GB",
        someFutureField: 3,
      },
      14,
    );
    expect(migrated.shortcuts).toEqual({
      ...DEFAULT_SHORTCUTS,
      newParagraph: "F9",
    });
    expect(migrated).not.toHaveProperty("deepTextEditEnabled");
    expect(migrated).toMatchObject({ language: "en-GB", someFutureField: 3 });
  });

  it.each([
    ["nothing stored", undefined],
    ["an empty record", {}],
    ["nulls", { mode: null, overlayPosition: null, deviceButtons: null, shortcuts: null }],
  ])("gives the defaults of the migrated fields for %s", (_name, stored) => {
    const migrated = migrateSettings(stored, 3);
    const defaults = defaultSettings();
    expect(migrated.shortcuts).toEqual(defaults.shortcuts);
    expect(migrated.deviceButtons).toEqual(defaults.deviceButtons);
    expect(migrated).toMatchObject({
      mode: "dictation",
      overlayPosition: "bottom-center",
      ambientWidgetVisibility: "always",
      ambientWidgetPosition: "bottom-right",
      ambientTeleconsultation: false,
      updateStartupPolicy: "prompt",
    });
  });

  it("keeps stored buttons and stored values, filling only what is missing", () => {
    const migrated = migrateSettings(
      {
        deviceButtons: { record: "none", extra: "pushToTalk" },
        mode: "assistant",
        showInDock: false,
        ambientWidgetVisibility: "on_session",
      },
      12,
    );
    expect(migrated.deviceButtons).toEqual({
      ...DEFAULT_DEVICE_BUTTONS,
      record: "none",
      extra: "pushToTalk",
    });
    expect(migrated).toMatchObject({
      mode: "assistant",
      showInDock: false,
      ambientWidgetVisibility: "on_session",
    });
  });
});

describe("SettingsStore loading", () => {
  it("starts from the defaults and writes nothing when nothing is stored", async () => {
    const { SettingsStore } = await loadStore();
    expect(SettingsStore.getState()).toMatchObject(defaultSettings());
    expect(SettingsStore.persist.hasHydrated()).toBe(true);
    expect(window.localStorage.getItem(SETTINGS_STORAGE_KEY)).toBeNull();
  });

  it.each([14, 16, 0])("migrates a record of version %i and writes it back at once", async (v) => {
    const { SettingsStore } = await loadStore({
      state: {
        shortcuts: { switchMode: "Ctrl+<", pushToTalk: "Ctrl+Space", toggleRecording: "F6" },
        deepTextEditEnabled: true,
      },
      version: v,
    });
    const state = SettingsStore.getState();
    expect(state.shortcuts).toEqual({ ...DEFAULT_SHORTCUTS, toggleRecording: "F6" });
    expect(state).not.toHaveProperty("deepTextEditEnabled");
    const stored = storedRecord();
    expect(stored.version).toBe(15);
    expect(stored.state.shortcuts.switchMode).toBe("Ctrl+Shift+M");
    expect(stored.state).not.toHaveProperty("deepTextEditEnabled");
  });

  it("lays a version-15 record over the defaults field by field, without merging maps", async () => {
    const { SettingsStore } = await loadStore({
      state: { shortcuts: { toggleRecording: "F6" }, language: "en-GB" },
      version: 15,
    });
    const state = SettingsStore.getState();
    expect(state.shortcuts).toEqual({ toggleRecording: "F6" });
    expect(state.language).toBe("en-GB");
    expect(state.deviceButtons).toEqual(DEFAULT_DEVICE_BUTTONS);
  });

  it("keeps the defaults and the operations where a version-15 field has the wrong kind", async () => {
    const { SettingsStore } = await loadStore({
      state: {
        shortcuts: null,
        deviceButtons: ["record"],
        autoSave: "oui",
        audioInputDeviceId: 7,
        setShortcut: "x",
        language: "en-GB",
        minimizeToTray: false,
        someFutureField: 3,
      },
      version: 15,
    });
    const state = SettingsStore.getState();
    expect(state).toMatchObject({
      shortcuts: DEFAULT_SHORTCUTS,
      deviceButtons: DEFAULT_DEVICE_BUTTONS,
      autoSave: true,
      audioInputDeviceId: null,
      language: "en-GB",
      minimizeToTray: false,
      someFutureField: 3,
    });
    state.setShortcut("toggleRecording", "F6");
    expect(SettingsStore.getState().shortcuts.toggleRecording).toBe("F6");
  });

  it.each([
    ["text that is not JSON", "{pas du json"],
    ["a JSON value that is not a record", "42"],
    ["a state that is not an object", JSON.stringify({ state: "x", version: 15 })],
  ])("treats %s as absent and still becomes ready", async (_name, text) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { SettingsStore } = await loadStore(text);
    expect(SettingsStore.persist.hasHydrated()).toBe(true);
    expect(SettingsStore.getState()).toMatchObject(defaultSettings());
    SettingsStore.getState().setLanguage("de-DE");
    expect(storedRecord()).toMatchObject({ version: 15, state: { language: "de-DE" } });
  });
});

describe("SettingsStore operations", () => {
  let store: Store;
  beforeEach(async () => {
    store = await loadStore();
  });
  afterEach(() => {
    store.setSystemAudioPermissionRequest(() => {});
  });

  const state = () => store.SettingsStore.getState();

  it("writes the whole record at every change", () => {
    state().setShortcut("toggleRecording", "F9");
    state().setDeviceButton("f3", "switchMode");
    const stored = storedRecord();
    expect(stored.version).toBe(15);
    expect(stored.state).toMatchObject({
      ...defaultSettings(),
      shortcuts: { ...DEFAULT_SHORTCUTS, toggleRecording: "F9" },
      deviceButtons: { ...DEFAULT_DEVICE_BUTTONS, f3: "switchMode" },
    });
  });

  it("toggles the mode both ways", () => {
    state().toggleMode();
    expect(state().mode).toBe("assistant");
    state().toggleMode();
    expect(state().mode).toBe("dictation");
  });

  it("resets only the listed shortcuts, or all of them, never touching the defaults", () => {
    for (const action of Object.keys(DEFAULT_SHORTCUTS) as (keyof typeof DEFAULT_SHORTCUTS)[]) {
      state().setShortcut(action, "X");
    }
    state().resetShortcuts(GLOBAL_SHORTCUT_ACTIONS);
    expect(state().shortcuts).toEqual({
      pushToTalk: "Ctrl+Alt+D",
      toggleDictation: "Ctrl+Shift+Space",
      switchMode: "Ctrl+Shift+M",
      toggleAmbient: "Ctrl+Shift+A",
      toggleRecording: "X",
      clearTranscript: "X",
      copyTranscript: "X",
      insertPunctuation: "X",
      newParagraph: "X",
    });
    state().resetShortcuts();
    expect(state().shortcuts).toEqual(DEFAULT_SHORTCUTS);
    state().setShortcut("pushToTalk", "F2");
    state().resetDeviceButtons();
    state().setDeviceButton("record", "none");
    expect(DEFAULT_SHORTCUTS.pushToTalk).toBe("Ctrl+Alt+D");
    expect(DEFAULT_DEVICE_BUTTONS.record).toBe("pushToTalk");
  });

  it("asks for the system-audio permission only when teleconsultation changes", () => {
    const request = vi.fn();
    store.setSystemAudioPermissionRequest(request);
    state().setAmbientTeleconsultation(false);
    state().setAmbientTeleconsultation(true);
    state().setAmbientTeleconsultation(true);
    expect(request.mock.calls).toEqual([[true]]);
    state().setAmbientTeleconsultation(false);
    expect(request.mock.calls).toEqual([[true], [false]]);
  });

  it("follows a change another window writes, so its next write keeps it", () => {
    const other = { state: { ...defaultSettings(), language: "es-ES" }, version: 15 };
    const text = JSON.stringify(other);
    window.localStorage.setItem(SETTINGS_STORAGE_KEY, text);
    window.dispatchEvent(
      new StorageEvent("storage", {
        key: SETTINGS_STORAGE_KEY,
        newValue: text,
        storageArea: window.localStorage,
      }),
    );
    expect(state().language).toBe("es-ES");
    state().setDictationSounds(false);
    expect(storedRecord().state).toMatchObject({ language: "es-ES", dictationSounds: false });
  });

  it("gives the teleconsultation setting in memory", async () => {
    state().setAmbientTeleconsultation(true);
    await expect(store.loadTeleconsultationSetting()).resolves.toBe(true);
  });
});

describe("isReservedCombo", () => {
  it.each([
    ["Meta+Space", true],
    ["Ctrl+Space", true],
    ["Ctrl+Alt+Space", true],
    ["Ctrl+Shift+Space", false],
  ])("%s → %s", (combo, reserved) => {
    expect(isReservedCombo(combo)).toBe(reserved);
  });
});
