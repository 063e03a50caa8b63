import { create } from "zustand";
import { persist } from "zustand/middleware";
import { immer } from "zustand/middleware/immer";
import { persistedStorage } from "../persisted-storage";
import {
  DEFAULT_DEVICE_BUTTONS,
  DEFAULT_SHORTCUTS,
  defaultSettings,
  migrateSettings,
  SETTINGS_STORAGE_KEY,
  SETTINGS_VERSION,
  storedFieldsToKeep,
  type AmbientWidgetVisibility,
  type DeepTextConfirmMode,
  type DeviceButtonAction,
  type DictationMode,
  type DictationSettings,
  type OverlayPosition,
  type ShortcutAction,
  type SpeechMikeButton,
  type SystemAudioMode,
  type UpdateStartupPolicy,
} from "./record";

export interface SettingsActions {
  setShortcut: (action: ShortcutAction, combo: string) => void;
  setDeviceButton: (button: SpeechMikeButton, action: DeviceButtonAction) => void;
  resetDeviceButtons: () => void;
  setMode: (mode: DictationMode) => void;
  toggleMode: () => void;
  setAudioInputDevice: (deviceId: string | null) => void;
  setLanguage: (language: string) => void;
  setAutoSave: (value: boolean) => void;
  setMinimizeToTray: (value: boolean) => void;
  /** The store only; the caller switches start at login itself. */
  setLaunchAtStartup: (value: boolean) => void;
  setOverlayPosition: (position: OverlayPosition) => void;
  setOverlayAlwaysVisible: (value: boolean) => void;
  setOverlayAdaptToDock: (value: boolean) => void;
  /** The store only; the caller shows or hides the Dock icon itself. */
  setShowInDock: (value: boolean) => void;
  setDictationSounds: (value: boolean) => void;
  setSystemAudioMode: (mode: SystemAudioMode) => void;
  setDeepTextConfirmMode: (mode: DeepTextConfirmMode) => void;
  setAmbientNotifications: (value: boolean) => void;
  setAmbientWidgetVisibility: (visibility: AmbientWidgetVisibility) => void;
  setAmbientWidgetPosition: (position: OverlayPosition) => void;
  setAmbientWidgetMovable: (value: boolean) => void;
  setAmbientWidgetBlurUnfocused: (value: boolean) => void;
  /** Asks for the system-audio permission, without waiting, when it turns on. */
  setAmbientTeleconsultation: (value: boolean) => void;
  setUpdateStartupPolicy: (policy: UpdateStartupPolicy) => void;
  /** Without a list every shortcut gets its default back; with one, only the listed actions. */
  resetShortcuts: (actions?: readonly ShortcutAction[]) => void;
}

export type SettingsState = DictationSettings & SettingsActions;

type PermissionRequest = (enabled: boolean) => void;
let requestSystemAudioPermissionIfNeeded: PermissionRequest = () => {};

/**
 * Where the system-audio module plugs in its permission request; the settings module cannot
 * import it without a cycle (that module reads the settings).
 */
export function setSystemAudioPermissionRequest(request: PermissionRequest): void {
  requestSystemAudioPermissionIfNeeded = request;
}

export const SettingsStore = create<SettingsState>()(
  persist(
    immer((set, get) => ({
      ...defaultSettings(),
      setShortcut: (action, combo) =>
        set((s) => {
          s.shortcuts[action] = combo;
        }),
      setDeviceButton: (button, action) =>
        set((s) => {
          s.deviceButtons[button] = action;
        }),
      resetDeviceButtons: () => set({ deviceButtons: { ...DEFAULT_DEVICE_BUTTONS } }),
      setMode: (mode) => set({ mode }),
      toggleMode: () => set((s) => ({ mode: s.mode === "dictation" ? "assistant" : "dictation" })),
      setAudioInputDevice: (audioInputDeviceId) => set({ audioInputDeviceId }),
      setLanguage: (language) => set({ language }),
      setAutoSave: (autoSave) => set({ autoSave }),
      setMinimizeToTray: (minimizeToTray) => set({ minimizeToTray }),
      setLaunchAtStartup: (launchAtStartup) => set({ launchAtStartup }),
      setOverlayPosition: (overlayPosition) => set({ overlayPosition }),
      setOverlayAlwaysVisible: (overlayAlwaysVisible) => set({ overlayAlwaysVisible }),
      setOverlayAdaptToDock: (overlayAdaptToDock) => set({ overlayAdaptToDock }),
      setShowInDock: (showInDock) => set({ showInDock }),
      setDictationSounds: (dictationSounds) => set({ dictationSounds }),
      setSystemAudioMode: (systemAudioMode) => set({ systemAudioMode }),
      setDeepTextConfirmMode: (deepTextConfirmMode) => set({ deepTextConfirmMode }),
      setAmbientNotifications: (ambientNotifications) => set({ ambientNotifications }),
      setAmbientWidgetVisibility: (ambientWidgetVisibility) => set({ ambientWidgetVisibility }),
      setAmbientWidgetPosition: (ambientWidgetPosition) => set({ ambientWidgetPosition }),
      setAmbientWidgetMovable: (ambientWidgetMovable) => set({ ambientWidgetMovable }),
      setAmbientWidgetBlurUnfocused: (ambientWidgetBlurUnfocused) =>
        set({ ambientWidgetBlurUnfocused }),
      setAmbientTeleconsultation: (ambientTeleconsultation) => {
        if (get().ambientTeleconsultation === ambientTeleconsultation) return;
        set({ ambientTeleconsultation });
        requestSystemAudioPermissionIfNeeded(ambientTeleconsultation);
      },
      setUpdateStartupPolicy: (updateStartupPolicy) => set({ updateStartupPolicy }),
      resetShortcuts: (actions) =>
        set((s) => {
          if (!actions) {
            s.shortcuts = { ...DEFAULT_SHORTCUTS };
            return;
          }
          for (const action of actions) s.shortcuts[action] = DEFAULT_SHORTCUTS[action];
        }),
    })),
    {
      name: SETTINGS_STORAGE_KEY,
      version: SETTINGS_VERSION,
      storage: persistedStorage<SettingsState>(),
      migrate: (state, version) => migrateSettings(state, version) as SettingsState,
      merge: (stored, current) => ({
        ...current,
        ...storedFieldsToKeep(stored, current as unknown as Record<string, unknown>),
      }),
    },
  ),
);

/** The same store, named as a hook for components. */
export const useSettingsStore = SettingsStore;

/**
 * Each window holds its own copy of the record and rewrites it whole at every change, so a copy
 * that missed another window's change would revert it at its next write. Re-read the record
 * whenever another window writes it.
 */
function followOtherWindows() {
  if (typeof window === "undefined") return;
  window.addEventListener("storage", (event) => {
    if (event.storageArea !== window.localStorage) return;
    if (event.key === SETTINGS_STORAGE_KEY) void SettingsStore.persist.rehydrate();
  });
}
followOtherWindows();

/** Whether an ambient consultation also captures the computer's sound; never fails. */
export async function loadTeleconsultationSetting(): Promise<boolean> {
  if (!SettingsStore.persist.hasHydrated()) {
    try {
      await SettingsStore.persist.rehydrate();
    } catch {
      // The value in memory serves.
    }
  }
  return SettingsStore.getState().ambientTeleconsultation;
}
