import { useEffect, useSyncExternalStore } from "react";
import { isDesktopShell } from "../shared/platform";
import { SettingsStore, useSettingsStore } from "../shared/settings";
import {
  applyAmbientWidgetPosition,
  emitAmbientWidgetSettings,
  hideAmbientWidget,
  isAmbientWidgetView,
  showAmbientWidget,
  type AmbientWidgetSettings,
} from "./ambient-widget";
import { useCornerClearance } from "./corner-clearance";

/** What the widget is told of its settings, as they stand now. */
export function currentAmbientWidgetSettings(): AmbientWidgetSettings {
  const s = SettingsStore.getState();
  return {
    movable: s.ambientWidgetMovable,
    blurUnfocused: s.ambientWidgetBlurUnfocused,
    shortcut: s.shortcuts.toggleAmbient,
    position: s.ambientWidgetPosition,
    ambientTeleconsultation: s.ambientTeleconsultation,
  };
}

const subscribeRestored = (notify: () => void) =>
  SettingsStore.persist.onFinishHydration(() => notify());
const isRestored = () => SettingsStore.persist.hasHydrated();

const useSettingsRestored = () => useSyncExternalStore(subscribeRestored, isRestored, isRestored);

/**
 * The main window shows, places and informs the widget as the settings say, and keeps its own
 * bottom-right corner out from under it. `holdsConsultation` tells whether the widget's page
 * holds a consultation (the layout's, which sees both features).
 */
export function useAmbientWidgetVisibility(holdsConsultation: () => boolean): void {
  const active = isDesktopShell() && !isAmbientWidgetView();
  useCornerClearance(active);
  const restored = useSettingsRestored();
  const visibility = useSettingsStore((s) => s.ambientWidgetVisibility);
  const position = useSettingsStore((s) => s.ambientWidgetPosition);
  const movable = useSettingsStore((s) => s.ambientWidgetMovable);
  const blurUnfocused = useSettingsStore((s) => s.ambientWidgetBlurUnfocused);
  const shortcut = useSettingsStore((s) => s.shortcuts.toggleAmbient);
  const ambientTeleconsultation = useSettingsStore((s) => s.ambientTeleconsultation);

  useEffect(() => {
    if (!active || !restored) return;
    const { ambientWidgetPosition, ambientWidgetMovable } = SettingsStore.getState();
    const show = (forcePosition: boolean) =>
      showAmbientWidget({ position: ambientWidgetPosition, forcePosition }).catch((error) =>
        console.warn("[orvane] ambient widget show KO", error),
      );
    if (visibility === "always") void show(true);
    // A consultation still runs in the widget, or waits there to be run again: this page may
    // be loading again after the windows' web process ended, and hiding the widget would hide
    // the practitioner's only way back to the recording.
    else if (holdsConsultation()) void show(!ambientWidgetMovable);
    else void hideAmbientWidget();
  }, [active, restored, visibility, holdsConsultation]);

  useEffect(() => {
    if (!active || !restored) return;
    void applyAmbientWidgetPosition(position);
  }, [active, restored, position]);

  useEffect(() => {
    if (!active || !restored) return;
    void emitAmbientWidgetSettings({
      movable,
      blurUnfocused,
      shortcut,
      position,
      ambientTeleconsultation,
    });
  }, [active, restored, movable, blurUnfocused, shortcut, position, ambientTeleconsultation]);
}
