import {
  BUTTON_REPORT_MARKER,
  PHILIPS_VENDOR_ID,
  SPEECHMIKE_DEVICE_MODES,
  SPEECHMIKE_PRODUCTS,
  SPEECHMIKE_USAGE,
  SPEECHMIKE_USAGE_PAGE,
  type HidCollectionClass,
  type SpeechMikeButton,
  type SpeechMikeButtonEvent,
  type SpeechMikeDeviceMode,
  type SpeechMikeProduct,
} from "./constants";

export function productEntry(productId: number): SpeechMikeProduct | undefined {
  return SPEECHMIKE_PRODUCTS.find((p) => p.productId === productId);
}

export function hex4(value: number): string {
  return (value & 0xffff).toString(16).padStart(4, "0");
}

export function speechMikeModelName(productId: number): string {
  return productEntry(productId)?.name ?? `Dictaphone Philips (0x${hex4(productId)})`;
}

export function isSupportedSpeechMike(vendorId: number, productId: number): boolean {
  return vendorId === PHILIPS_VENDOR_ID && productEntry(productId) !== undefined;
}

export function classifyHidCollection(c: {
  vendorId: number;
  productId: number;
  usagePage?: number;
  usage?: number;
}): HidCollectionClass {
  if (c.vendorId !== PHILIPS_VENDOR_ID) return "not-philips";
  if (!productEntry(c.productId)) return "wrong-mode";
  const page = c.usagePage ?? 0;
  const usage = c.usage ?? 0;
  if ((page === 0 && usage === 0) || (page === SPEECHMIKE_USAGE_PAGE && usage === SPEECHMIKE_USAGE))
    return "ok";
  return "secondary-collection";
}

const REASONS: Record<HidCollectionClass, string> = {
  ok: "Compatible (collection HID vendeur)",
  "secondary-collection": "Collection HID secondaire (gamepad/pédale) — ignorée",
  "wrong-mode": "Philips en mode non géré (clavier ?) — passer en mode Event/HID",
  "not-philips": "Périphérique non-Philips",
};

export function hidCollectionReason(c: HidCollectionClass): string {
  return REASONS[c];
}

/** The report that sets the device mode, without its report id. */
export function buildModeSwitchReport(mode: SpeechMikeDeviceMode = "hid"): number[] {
  return [0x0d, 0, 0, 0, 0, 0, 0, 0, SPEECHMIKE_DEVICE_MODES[mode]];
}

/** The record LED's report, without its report id. */
export function buildLedReport(state: "record" | "off"): number[] {
  const report = [0x02, 0, 0, 0, 0, 0, 0, 0, 0];
  if (state === "record") report[6] = 3 << 2;
  return report;
}

export type ReportInput = Uint8Array | DataView | ArrayLike<number>;

function bytesOf(report: ReportInput): Uint8Array {
  if (report instanceof Uint8Array) return report;
  if (report instanceof DataView)
    return new Uint8Array(report.buffer, report.byteOffset, report.byteLength);
  // A list from JSON: anything not a byte reads as 0 rather than wrapping around.
  return Uint8Array.from(Array.from(report), (v) =>
    Number.isInteger(v) && v >= 0 && v <= 255 ? v : 0,
  );
}

/** The buttons held in a button report, in bit-table order; nothing for any other report. */
export function parseButtonReport(
  product: SpeechMikeProduct,
  report: ReportInput,
): SpeechMikeButton[] | null {
  const b = bytesOf(report);
  let r: number;
  if (b.length > 0 && b[0] === BUTTON_REPORT_MARKER) r = 0;
  else if (b.length > 1 && b[1] === BUTTON_REPORT_MARKER) r = 1;
  else return null;
  if (r + 8 >= b.length) return null;
  const word = (b[r + 7] ?? 0) + 256 * (b[r + 8] ?? 0);
  return product.buttonBits.filter(([, bit]) => (word & bit) !== 0).map(([button]) => button);
}

export function diffButtonSets(
  previous: readonly SpeechMikeButton[],
  current: readonly SpeechMikeButton[],
): SpeechMikeButtonEvent[] {
  return [
    ...current.filter((b) => !previous.includes(b)).map((button) => ({ button, pressed: true })),
    ...previous.filter((b) => !current.includes(b)).map((button) => ({ button, pressed: false })),
  ];
}

/** Two lower-case digits per byte, separated by spaces. */
export function reportHex(report: ReportInput): string {
  return Array.from(bytesOf(report), (v) => v.toString(16).padStart(2, "0")).join(" ");
}
