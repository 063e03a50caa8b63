import { isDesktopShell } from "../shared/platform";
import type { SpeechMikeDriver } from "./driver";
import { NativeSpeechMikeDriver } from "./native-driver";
import { WebHidSpeechMikeDriver } from "./webhid-driver";

export function createSpeechMikeDriver(): SpeechMikeDriver {
  return isDesktopShell() ? new NativeSpeechMikeDriver() : new WebHidSpeechMikeDriver();
}

let driver: SpeechMikeDriver | null = null;

/** The page's one driver, made at the first call. */
export function getSpeechMikeDriver(): SpeechMikeDriver {
  driver ??= createSpeechMikeDriver();
  return driver;
}

/** Tests only: the next getSpeechMikeDriver makes a new driver. */
export function resetSpeechMikeDriverForTests(): void {
  driver?.stop();
  driver = null;
}

export function isSpeechMikeSupported(): boolean {
  return isDesktopShell() || (typeof navigator !== "undefined" && "hid" in navigator);
}
