// The stored page assets: the five dictation sounds and the illustrations of Tavrik. The build
// gives each file a content-hashed name under /assets/; these are the addresses to use.
import dictationError from "./sounds/dictation-error.wav";
import dictationStart from "./sounds/dictation-start.wav";
import dictationStop from "./sounds/dictation-stop.wav";
import modeSwitch from "./sounds/mode-switch.wav";
import textDelivered from "./sounds/text-delivered.wav";
import guard from "./illustrations/tavrik-guard-cut.webp";
import invite from "./illustrations/tavrik-invite-cut.webp";
import modeAmbiante from "./illustrations/tavrik-mode-ambiante-cut.webp";
import thumbAmbiante from "./illustrations/tavrik-mode-ambiante-thumb.webp";
import modeAssistant from "./illustrations/tavrik-mode-assistant-cut.webp";
import thumbAssistant from "./illustrations/tavrik-mode-assistant-thumb.webp";
import modeDictee from "./illustrations/tavrik-mode-dictee-cut.webp";
import thumbDictee from "./illustrations/tavrik-mode-dictee-thumb.webp";
import nuage from "./illustrations/tavrik-nuage-cut.webp";
import speechmike from "./illustrations/tavrik-speechmike-cut.webp";
import suivre from "./illustrations/tavrik-suivre-cut.webp";
import wink from "./illustrations/tavrik-wink-cut.webp";
import thumbWink from "./illustrations/tavrik-wink-thumb.webp";

/** The dictation sounds: PCM WAV, one channel, 48 kHz, 16 bits. */
export const SOUND_URLS = {
  start: dictationStart,
  stop: dictationStop,
  error: dictationError,
  switch: modeSwitch,
  delivered: textDelivered,
} as const;
export type SoundName = keyof typeof SOUND_URLS;

/** Tavrik's pictures, by the keys the onboarding uses. */
export const MASCOT_IMAGES = {
  nuage,
  invite,
  suivre,
  speechmike,
  guard,
  wink,
  modeDictee,
  modeAssistant,
  modeAmbiante,
  thumbDictee,
  thumbAssistant,
  thumbAmbiante,
  thumbWink,
} as const;
export type MascotImage = keyof typeof MASCOT_IMAGES;
