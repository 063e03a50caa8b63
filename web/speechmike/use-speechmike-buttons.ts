import { useEffect, useLayoutEffect, useRef } from "react";
import { emitConfirmDecision } from "../deep-text";
import { useDictationStore } from "../dictation";
import type { LayoutCommands } from "../shared/layout-commands";
import { useSettingsStore } from "../shared/settings";
import { SPEECHMIKE_LOG, type SpeechMikeButtonEvent } from "./constants";
import { getSpeechMikeDriver } from "./speechmike-driver";
import { SpeechMikeStore } from "./speechmike-store";

/**
 * The main window's SpeechMike: starts the driver, keeps SpeechMikeStore current, maps each
 * button through the settings' button map, and lights the record LED while recording.
 */
export function useSpeechMikeButtons(commands: LayoutCommands): void {
  const buttonMap = useSettingsStore((s) => s.deviceButtons);
  const status = useDictationStore((s) => s.status);
  // The listeners below read these, so a change takes effect without registering them again.
  const latest = useRef({ commands, buttonMap });
  useLayoutEffect(() => {
    latest.current = { commands, buttonMap };
  }, [commands, buttonMap]);

  useEffect(() => {
    const driver = getSpeechMikeDriver();
    if (!driver.isAvailable()) return;
    const onButton = ({ button, pressed }: SpeechMikeButtonEvent) => {
      const { commands: c, buttonMap: map } = latest.current;
      const action = map[button] ?? "none";
      if (action === "pushToTalk") {
        (pressed ? c.pushToTalkDown : c.pushToTalkUp)?.();
        return;
      }
      if (!pressed) return;
      if (action === "toggleDictation") c.toggle?.();
      else if (action === "switchMode") c.switchMode?.("global");
      else if (action === "confirmEdit") emitConfirmDecision("confirm");
      else if (action === "cancelEdit") emitConfirmDecision("cancel");
    };
    const { setDetection } = SpeechMikeStore.getState();
    const offButton = driver.onButton(onButton);
    const offDetection = driver.onDetectionChange(setDetection);
    driver
      .start({ interactive: false })
      .then(setDetection)
      .catch((error: unknown) => console.error(SPEECHMIKE_LOG.startFailed, error));
    return () => {
      offButton();
      offDetection();
    };
  }, []);

  useEffect(() => {
    const driver = getSpeechMikeDriver();
    if (!driver.isAvailable()) return;
    void driver.setLed(status === "recording" ? "record" : "off");
  }, [status]);
}
