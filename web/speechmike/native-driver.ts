import { isDesktopShell } from "../shared/platform";
import {
  EMPTY_SPEECHMIKE_DETECTION,
  EMPTY_SPEECHMIKE_DIAGNOSTICS,
  SPEECHMIKE_LOG,
  type SpeechMikeDetection,
  type SpeechMikeDeviceInfo,
  type SpeechMikeDiagnostics,
} from "./constants";
import type { SpeechMikeDriver } from "./driver";
import { DriverListeners, type ButtonListener, type DetectionListener } from "./listeners";
import { buildLedReport, buildModeSwitchReport, reportHex, speechMikeModelName } from "./reports";
import { shellLink, type Unlisten } from "./shell-link";

const text = (v: unknown): string | null => (typeof v === "string" ? v : null);
const u16 = (v: unknown): number =>
  typeof v === "number" && Number.isInteger(v) && v >= 0 && v <= 0xffff ? v : 0;

/** The report bytes of a `speechmike-input` payload; nothing when it is not a list of bytes. */
export function inputBytes(payload: unknown): Uint8Array | null {
  const data = (payload as { data?: unknown } | null)?.data;
  if (!Array.isArray(data) || data.length > 64) return null;
  if (!data.every((v) => typeof v === "number" && Number.isInteger(v) && v >= 0 && v <= 255))
    return null;
  return Uint8Array.from(data as number[]);
}

/** The SpeechMike through the native listener: its events and commands. */
export class NativeSpeechMikeDriver implements SpeechMikeDriver {
  readonly transport = "hid-native" as const;
  private detection: SpeechMikeDetection = EMPTY_SPEECHMIKE_DETECTION;
  private productId = 0;
  private unlistens: Unlisten[] | null = null;
  private starting: Promise<SpeechMikeDetection> | null = null;
  private readonly listeners = new DriverListeners();

  isAvailable(): boolean {
    return isDesktopShell();
  }

  start(): Promise<SpeechMikeDetection> {
    if (!isDesktopShell()) return Promise.resolve(EMPTY_SPEECHMIKE_DETECTION);
    if (this.unlistens) return Promise.resolve(this.detection);
    this.starting ??= this.listen().finally(() => {
      this.starting = null;
    });
    return this.starting;
  }

  private async listen(): Promise<SpeechMikeDetection> {
    const link = await shellLink();
    const unlistens = await Promise.all([
      link.listen("speechmike-connection", (payload) => this.handleConnection(payload)),
      link.listen("speechmike-input", (payload) => this.handleInput(payload)),
    ]);
    this.unlistens = unlistens;
    try {
      this.handleConnection(await link.invoke("speechmike_get_status"));
    } catch {
      console.warn(SPEECHMIKE_LOG.initialStatus);
    }
    return this.detection;
  }

  private handleConnection(payload: unknown): void {
    const p = (payload && typeof payload === "object" ? payload : {}) as Record<string, unknown>;
    const connected = p.connected === true;
    const status = text(p.status) ?? (connected ? "connected" : "none");
    const message = text(p.message);
    this.listeners.releaseHeld();
    if (connected) {
      this.productId = u16(p.productId);
      const device: SpeechMikeDeviceInfo = {
        vendorId: u16(p.vendorId),
        productId: this.productId,
        model: text(p.model) ?? speechMikeModelName(this.productId),
        transport: "hid-native",
      };
      this.detection = { status, device, message };
    } else {
      this.productId = 0;
      this.detection = { status, device: null, message };
    }
    this.listeners.notifyDetection(this.detection);
  }

  private handleInput(payload: unknown): void {
    const bytes = inputBytes(payload);
    if (!bytes) return;
    console.debug(SPEECHMIKE_LOG.rawReport, reportHex(bytes));
    this.listeners.handleReport(this.productId, bytes);
  }

  async setLed(state: "record" | "off"): Promise<void> {
    if (!isDesktopShell() || this.detection.status !== "connected") return;
    try {
      await (await shellLink()).invoke("speechmike_set_led", { report: buildLedReport(state) });
    } catch {
      console.warn(SPEECHMIKE_LOG.ledFailed);
    }
  }

  getDeviceInfo(): SpeechMikeDeviceInfo | null {
    return this.detection.device;
  }

  getDetection(): SpeechMikeDetection {
    return this.detection;
  }

  async switchToHidMode(): Promise<boolean> {
    if (!isDesktopShell()) return false;
    try {
      await (
        await shellLink()
      ).invoke("speechmike_write_report", {
        report: buildModeSwitchReport("hid"),
      });
      return true;
    } catch {
      console.warn(SPEECHMIKE_LOG.hidModeFailed);
      return false;
    }
  }

  async getDiagnostics(): Promise<SpeechMikeDiagnostics> {
    if (!isDesktopShell()) return EMPTY_SPEECHMIKE_DIAGNOSTICS;
    try {
      return await (await shellLink()).invoke<SpeechMikeDiagnostics>("speechmike_get_diagnostics");
    } catch {
      console.warn(SPEECHMIKE_LOG.diagnosticsFailed);
      return EMPTY_SPEECHMIKE_DIAGNOSTICS;
    }
  }

  onButton(listener: ButtonListener): () => void {
    return this.listeners.onButton(listener);
  }

  onDetectionChange(listener: DetectionListener): () => void {
    return this.listeners.onDetectionChange(listener);
  }

  stop(): void {
    for (const unlisten of this.unlistens ?? []) unlisten();
    this.unlistens = null;
    this.listeners.clear();
  }
}
