/** The user's choices, one record per installation (not per account), stored under version 15. */

export const SETTINGS_STORAGE_KEY = "orvane-settings";
export const SETTINGS_VERSION = 15;

export const SHORTCUT_ACTIONS = [
  "pushToTalk",
  "toggleDictation",
  "switchMode",
  "toggleAmbient",
  "toggleRecording",
  "clearTranscript",
  "copyTranscript",
  "insertPunctuation",
  "newParagraph",
] as const;
export type ShortcutAction = (typeof SHORTCUT_ACTIONS)[number];
/** Combination texts: modifiers in the order Ctrl, Shift, Alt, Meta, then the key, joined by "+". */
export type ShortcutMap = Record<ShortcutAction, string>;

/** The four actions registered with the system inside the desktop shell. */
export const GLOBAL_SHORTCUT_ACTIONS = [
  "pushToTalk",
  "toggleDictation",
  "switchMode",
  "toggleAmbient",
] as const satisfies readonly ShortcutAction[];

export const DEFAULT_SHORTCUTS: Readonly<ShortcutMap> = Object.freeze({
  pushToTalk: "Ctrl+Alt+D",
  toggleDictation: "Ctrl+Shift+Space",
  switchMode: "Ctrl+Shift+M",
  toggleAmbient: "Ctrl+Shift+A",
  toggleRecording: "F5",
  clearTranscript: "Ctrl+Shift+Delete",
  copyTranscript: "Ctrl+Shift+C",
  insertPunctuation: "F7",
  newParagraph: "F8",
});

export const SPEECHMIKE_BUTTONS = [
  "record",
  "eol",
  "instruction",
  "stop",
  "play",
  "insert",
  "rewind",
  "forward",
  "command",
  "f1",
  "f2",
  "f3",
  "f4",
] as const;
export type SpeechMikeButton = (typeof SPEECHMIKE_BUTTONS)[number];
export type DeviceButtonAction =
  "none" | "pushToTalk" | "toggleDictation" | "switchMode" | "confirmEdit" | "cancelEdit";
export type DeviceButtonMap = Record<SpeechMikeButton, DeviceButtonAction>;

export const DEFAULT_DEVICE_BUTTONS: Readonly<DeviceButtonMap> = Object.freeze({
  record: "pushToTalk",
  eol: "toggleDictation",
  instruction: "switchMode",
  stop: "none",
  play: "none",
  insert: "none",
  rewind: "none",
  forward: "none",
  command: "none",
  f1: "confirmEdit",
  f2: "cancelEdit",
  f3: "none",
  f4: "none",
});

export type DictationMode = "dictation" | "assistant";
export const OVERLAY_POSITIONS = [
  "top-left",
  "top-center",
  "top-right",
  "center-left",
  "center-right",
  "bottom-left",
  "bottom-center",
  "bottom-right",
] as const;
export type OverlayPosition = (typeof OVERLAY_POSITIONS)[number];
export type SystemAudioMode = "off" | "duck" | "mute";
export type DeepTextConfirmMode = "preview" | "direct";
export type AmbientWidgetVisibility = "always" | "on_session";
export type UpdateStartupPolicy = "prompt" | "auto";

export interface DictationSettings {
  shortcuts: ShortcutMap;
  deviceButtons: DeviceButtonMap;
  mode: DictationMode;
  /** The web view's media-device id of the chosen microphone; null is the system default. */
  audioInputDeviceId: string | null;
  language: string;
  autoSave: boolean;
  minimizeToTray: boolean;
  launchAtStartup: boolean;
  overlayPosition: OverlayPosition;
  overlayAlwaysVisible: boolean;
  overlayAdaptToDock: boolean;
  showInDock: boolean;
  dictationSounds: boolean;
  systemAudioMode: SystemAudioMode;
  deepTextConfirmMode: DeepTextConfirmMode;
  ambientNotifications: boolean;
  ambientWidgetVisibility: AmbientWidgetVisibility;
  ambientWidgetPosition: OverlayPosition;
  ambientWidgetMovable: boolean;
  ambientWidgetBlurUnfocused: boolean;
  ambientTeleconsultation: boolean;
  updateStartupPolicy: UpdateStartupPolicy;
}

/** A fresh record of defaults; the maps are copies, so no change ever reaches the constants. */
export function defaultSettings(): DictationSettings {
  return {
    shortcuts: { ...DEFAULT_SHORTCUTS },
    deviceButtons: { ...DEFAULT_DEVICE_BUTTONS },
    mode: "dictation",
    audioInputDeviceId: null,
    language: "fr-FR",
    autoSave: true,
    minimizeToTray: true,
    launchAtStartup: false,
    overlayPosition: "bottom-center",
    overlayAlwaysVisible: false,
    overlayAdaptToDock: true,
    showInDock: true,
    dictationSounds: true,
    systemAudioMode: "off",
    deepTextConfirmMode: "preview",
    ambientNotifications: true,
    ambientWidgetVisibility: "always",
    ambientWidgetPosition: "bottom-right",
    ambientWidgetMovable: true,
    ambientWidgetBlurUnfocused: true,
    ambientTeleconsultation: false,
    updateStartupPolicy: "prompt",
  };
}

/** Combinations macOS keeps for itself (input source, Spotlight); storing one is allowed. */
export const RESERVED_COMBOS: ReadonlySet<string> = new Set([
  "Ctrl+Space",
  "Ctrl+Alt+Space",
  "Meta+Space",
]);

export function isReservedCombo(combo: string): boolean {
  return RESERVED_COMBOS.has(combo);
}

/** Fields that keep a stored value through migration, or take their default when missing or null. */
const DEFAULTED_ON_MIGRATION = [
  "mode",
  "overlayPosition",
  "overlayAlwaysVisible",
  "overlayAdaptToDock",
  "showInDock",
  "dictationSounds",
  "systemAudioMode",
  "deepTextConfirmMode",
  "ambientNotifications",
  "ambientWidgetVisibility",
  "ambientWidgetPosition",
  "ambientWidgetMovable",
  "ambientWidgetBlurUnfocused",
  "ambientTeleconsultation",
  "updateStartupPolicy",
] as const satisfies readonly (keyof DictationSettings)[];

function asObject(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

/**
 * Brings a record stored under any other version into the current shape. The version itself is
 * not consulted: older and newer records are treated alike. Unknown fields are kept.
 */
export function migrateSettings(stored: unknown, _version?: number): Partial<DictationSettings> {
  const state: Record<string, unknown> = { ...asObject(stored) };
  const defaults = defaultSettings();

  const merged: Record<string, unknown> = { ...DEFAULT_SHORTCUTS, ...asObject(state.shortcuts) };
  // Two old defaults that collided with system shortcuts.
  if (merged.switchMode === "Ctrl+<") merged.switchMode = DEFAULT_SHORTCUTS.switchMode;
  if (merged.pushToTalk === "Ctrl+Space") merged.pushToTalk = DEFAULT_SHORTCUTS.pushToTalk;
  const shortcuts = {} as ShortcutMap;
  for (const action of SHORTCUT_ACTIONS) shortcuts[action] = merged[action] as string;
  state.shortcuts = shortcuts;

  delete state.deepTextEditEnabled;

  state.deviceButtons = { ...DEFAULT_DEVICE_BUTTONS, ...asObject(state.deviceButtons) };

  for (const field of DEFAULTED_ON_MIGRATION) {
    if (state[field] === undefined || state[field] === null) state[field] = defaults[field];
  }
  return state as Partial<DictationSettings>;
}

function sameKind(value: unknown, reference: unknown): boolean {
  if (reference === null) return value === null || typeof value === "string";
  if (typeof reference === "object")
    return typeof value === "object" && value !== null && !Array.isArray(value);
  return typeof value === typeof reference;
}

/**
 * The stored fields a loaded record may lay over the store's state. A stored record is used as
 * it stands, except that a field of the wrong kind (a map stored as null, a switch as text) keeps
 * the store's value, and no stored key may replace one of the store's operations.
 */
export function storedFieldsToKeep(
  stored: unknown,
  current: Record<string, unknown>,
): Record<string, unknown> {
  const kept: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(asObject(stored))) {
    if (!(key in current)) kept[key] = value;
    else if (typeof current[key] !== "function" && sameKind(value, current[key])) kept[key] = value;
  }
  return kept;
}
