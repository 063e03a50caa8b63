import type { SpeechMikeButton } from "../shared/settings";

export type { SpeechMikeButton };

export const PHILIPS_VENDOR_ID = 0x0911;
export const SPEECHMIKE_USAGE_PAGE = 0xffa0;
export const SPEECHMIKE_USAGE = 1;
export const BUTTON_REPORT_MARKER = 0x80;
export const SPEECHMIKE_BROWSER_PRODUCT_ID = 0x0fa0;

export const SPEECHMIKE_DEVICE_MODES = {
  hid: 0,
  keyboard: 1,
  browser: 2,
  windowsSr: 3,
  dragonMac: 4,
  dragonWin: 5,
} as const;
export type SpeechMikeDeviceMode = keyof typeof SPEECHMIKE_DEVICE_MODES;

/** Button → bit of the 16-bit button word, in the order events are reported. */
export const SPEECHMIKE_BUTTON_BITS: ReadonlyArray<readonly [SpeechMikeButton, number]> = [
  ["record", 0x0100],
  ["stop", 0x0200],
  ["play", 0x0400],
  ["forward", 0x0800],
  ["rewind", 0x1000],
  ["eol", 0x2000],
  ["insert", 0x4000],
  ["instruction", 0x8000],
  ["command", 0x0020],
  ["f1", 0x0002],
  ["f2", 0x0004],
  ["f3", 0x0008],
  ["f4", 0x0010],
];

export interface SpeechMikeProduct {
  productId: number;
  name: string;
  buttonBits: typeof SPEECHMIKE_BUTTON_BITS;
}

export const SPEECHMIKE_PRODUCTS: readonly SpeechMikeProduct[] = [
  {
    productId: 0x0c1c,
    name: "SpeechMike III / Premium (filaire)",
    buttonBits: SPEECHMIKE_BUTTON_BITS,
  },
  { productId: 0x0c1d, name: "SpeechMike Premium Air", buttonBits: SPEECHMIKE_BUTTON_BITS },
  { productId: 0x0c1e, name: "SpeechOne / SpeechMike Ambient", buttonBits: SPEECHMIKE_BUTTON_BITS },
  {
    productId: 0x0fa0,
    name: "SpeechMike (mode Navigateur/Gamepad)",
    buttonBits: SPEECHMIKE_BUTTON_BITS,
  },
];

export type SpeechMikeTransport = "hid-native" | "webhid";

export interface SpeechMikeDeviceInfo {
  vendorId: number;
  productId: number;
  model: string;
  transport: SpeechMikeTransport;
}

export interface SpeechMikeDetection {
  /** "none", "connected", or what the native side publishes ("wrong-mode", "permission", "connected-browser"). */
  status: string;
  device: SpeechMikeDeviceInfo | null;
  message: string | null;
}

export const EMPTY_SPEECHMIKE_DETECTION: Readonly<SpeechMikeDetection> = Object.freeze({
  status: "none",
  device: null,
  message: null,
});

export interface SpeechMikeButtonEvent {
  button: SpeechMikeButton;
  pressed: boolean;
}

export interface DeviceDiagnostic {
  vendorId: number;
  productId: number;
  usagePage: number;
  usage: number;
  product: string | null;
  supported: boolean;
  reason: string;
}

export interface HidDeviceEntry {
  vendorId: number;
  productId: number;
  usagePage: number;
  usage: number;
  path: string;
}

export interface SpeechMikeDiagnostics {
  status: string;
  devices: DeviceDiagnostic[];
  opened: HidDeviceEntry | null;
  listening: HidDeviceEntry[];
  reportsReceived: number;
  lastReportHex: string | null;
  lastReportSource: string | null;
  lastSwitch: string | null;
}

export const EMPTY_SPEECHMIKE_DIAGNOSTICS: Readonly<SpeechMikeDiagnostics> = Object.freeze({
  status: "none",
  devices: [],
  opened: null,
  listening: [],
  reportsReceived: 0,
  lastReportHex: null,
  lastReportSource: null,
  lastSwitch: null,
});

export type HidCollectionClass = "ok" | "secondary-collection" | "wrong-mode" | "not-philips";

export const SPEECHMIKE_LOG = {
  initialStatus: "[speechmike] statut initial indisponible",
  rawReport: "[speechmike] report brut",
  ledFailed: "[speechmike] pilotage LED échoué",
  hidModeFailed: "[speechmike] bascule en mode HID échouée",
  diagnosticsFailed: "[speechmike] diagnostic indisponible",
  openFailed: "[speechmike] ouverture du dictaphone échouée",
  startFailed: "[speechmike] démarrage de l’adapter échoué",
} as const;
