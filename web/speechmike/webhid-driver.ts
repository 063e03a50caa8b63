import {
  EMPTY_SPEECHMIKE_DETECTION,
  PHILIPS_VENDOR_ID,
  SPEECHMIKE_LOG,
  SPEECHMIKE_PRODUCTS,
  SPEECHMIKE_USAGE,
  SPEECHMIKE_USAGE_PAGE,
  type DeviceDiagnostic,
  type HidDeviceEntry,
  type SpeechMikeDetection,
  type SpeechMikeDeviceInfo,
  type SpeechMikeDiagnostics,
} from "./constants";
import type { SpeechMikeDriver } from "./driver";
import { DriverListeners, type ButtonListener, type DetectionListener } from "./listeners";
import {
  buildLedReport,
  buildModeSwitchReport,
  classifyHidCollection,
  hidCollectionReason,
  isSupportedSpeechMike,
  reportHex,
  speechMikeModelName,
} from "./reports";

// What the driver uses of the browser's HID interface (not in TypeScript's DOM library).
export interface HidCollectionInfo {
  usagePage?: number;
  usage?: number;
}
export interface HidDeviceLike {
  readonly vendorId: number;
  readonly productId: number;
  readonly productName?: string;
  readonly opened: boolean;
  readonly collections?: readonly HidCollectionInfo[];
  open(): Promise<void>;
  close(): Promise<void>;
  sendReport(reportId: number, data: Uint8Array): Promise<void>;
  addEventListener(type: "inputreport", listener: (event: { data: DataView }) => void): void;
  removeEventListener(type: "inputreport", listener: (event: { data: DataView }) => void): void;
}
export interface HidLike {
  getDevices(): Promise<HidDeviceLike[]>;
  requestDevice(options: {
    filters: Array<{ vendorId: number; productId: number; usagePage: number; usage: number }>;
  }): Promise<HidDeviceLike[]>;
  addEventListener(
    type: "connect" | "disconnect",
    listener: (event: { device: HidDeviceLike }) => void,
  ): void;
  removeEventListener(
    type: "connect" | "disconnect",
    listener: (event: { device: HidDeviceLike }) => void,
  ): void;
}

function browserHid(): HidLike | null {
  if (typeof navigator === "undefined") return null;
  return (navigator as Navigator & { hid?: HidLike }).hid ?? null;
}

const WEBHID_SOURCE = `0x${SPEECHMIKE_USAGE_PAGE.toString(16)}/${SPEECHMIKE_USAGE}`;

/** The SpeechMike opened by the page itself, through WebHID (the browser edition). */
export class WebHidSpeechMikeDriver implements SpeechMikeDriver {
  readonly transport = "webhid" as const;
  private device: HidDeviceLike | null = null;
  private info: SpeechMikeDeviceInfo | null = null;
  private installed = false;
  private reportsReceived = 0;
  private lastReportHex: string | null = null;
  private readonly listeners = new DriverListeners();

  private readonly onConnect = (event: { device: HidDeviceLike }) => {
    if (!this.device && isSupportedSpeechMike(event.device.vendorId, event.device.productId))
      void this.attach(event.device);
  };
  private readonly onDisconnect = (event: { device: HidDeviceLike }) => {
    if (event.device === this.device) this.detach();
  };
  private readonly onInput = (event: { data: DataView }) => {
    if (!this.device) return;
    const hex = reportHex(event.data);
    this.reportsReceived += 1;
    this.lastReportHex = hex;
    console.debug(SPEECHMIKE_LOG.rawReport, hex);
    this.listeners.handleReport(this.device.productId, event.data);
  };

  isAvailable(): boolean {
    return browserHid() !== null;
  }

  async start(options?: { interactive?: boolean }): Promise<SpeechMikeDetection> {
    const hid = browserHid();
    if (!hid) return EMPTY_SPEECHMIKE_DETECTION;
    if (!this.installed) {
      hid.addEventListener("connect", this.onConnect);
      hid.addEventListener("disconnect", this.onDisconnect);
      this.installed = true;
    }
    if (!this.device) {
      let found = (await hid.getDevices()).find((d) =>
        isSupportedSpeechMike(d.vendorId, d.productId),
      );
      if (!found && options?.interactive) {
        const picked = await hid.requestDevice({
          filters: SPEECHMIKE_PRODUCTS.map((p) => ({
            vendorId: PHILIPS_VENDOR_ID,
            productId: p.productId,
            usagePage: SPEECHMIKE_USAGE_PAGE,
            usage: SPEECHMIKE_USAGE,
          })),
        });
        found = picked.find((d) => isSupportedSpeechMike(d.vendorId, d.productId));
      }
      if (found) await this.attach(found);
    }
    return this.getDetection();
  }

  private async attach(device: HidDeviceLike): Promise<void> {
    try {
      if (!device.opened) await device.open();
    } catch (error) {
      console.error(SPEECHMIKE_LOG.openFailed, error);
      return;
    }
    // Another attach may have won while this device opened.
    if (this.device) return;
    this.listeners.releaseHeld();
    this.device = device;
    this.info = {
      vendorId: device.vendorId,
      productId: device.productId,
      model: speechMikeModelName(device.productId),
      transport: "webhid",
    };
    device.addEventListener("inputreport", this.onInput);
    this.listeners.notifyDetection(this.getDetection());
  }

  private detach(): void {
    const device = this.device;
    this.device = null;
    this.info = null;
    this.listeners.releaseHeld();
    if (device) {
      device.removeEventListener("inputreport", this.onInput);
      if (device.opened) device.close().catch(() => undefined);
    }
    this.listeners.notifyDetection(this.getDetection());
  }

  getDeviceInfo(): SpeechMikeDeviceInfo | null {
    return this.info;
  }

  getDetection(): SpeechMikeDetection {
    if (!this.device || !this.info) return EMPTY_SPEECHMIKE_DETECTION;
    return { status: "connected", device: this.info, message: null };
  }

  async setLed(state: "record" | "off"): Promise<void> {
    if (!this.device?.opened) return;
    try {
      await this.device.sendReport(0, Uint8Array.from(buildLedReport(state)));
    } catch {
      console.warn(SPEECHMIKE_LOG.ledFailed);
    }
  }

  async switchToHidMode(): Promise<boolean> {
    if (!this.device?.opened) return false;
    try {
      await this.device.sendReport(0, Uint8Array.from(buildModeSwitchReport("hid")));
      return true;
    } catch {
      console.warn(SPEECHMIKE_LOG.hidModeFailed);
      return false;
    }
  }

  async getDiagnostics(): Promise<SpeechMikeDiagnostics> {
    const entry: HidDeviceEntry | null = this.device
      ? {
          vendorId: this.device.vendorId,
          productId: this.device.productId,
          usagePage: SPEECHMIKE_USAGE_PAGE,
          usage: SPEECHMIKE_USAGE,
          path: "(webhid)",
        }
      : null;
    const devices: DeviceDiagnostic[] = [];
    const hid = browserHid();
    if (hid) {
      try {
        for (const d of await hid.getDevices()) {
          const collections = d.collections?.length ? d.collections : [{ usagePage: 0, usage: 0 }];
          for (const c of collections) {
            const kind = classifyHidCollection({
              vendorId: d.vendorId,
              productId: d.productId,
              usagePage: c.usagePage,
              usage: c.usage,
            });
            devices.push({
              vendorId: d.vendorId,
              productId: d.productId,
              usagePage: c.usagePage ?? 0,
              usage: c.usage ?? 0,
              product: d.productName ?? null,
              supported: kind === "ok",
              reason: hidCollectionReason(kind),
            });
          }
        }
      } catch {
        console.warn(SPEECHMIKE_LOG.diagnosticsFailed);
      }
    }
    return {
      status: entry ? "connected" : "none",
      devices,
      opened: entry,
      listening: entry ? [entry] : [],
      reportsReceived: this.reportsReceived,
      lastReportHex: this.lastReportHex,
      lastReportSource: entry ? WEBHID_SOURCE : null,
      lastSwitch: null,
    };
  }

  onButton(listener: ButtonListener): () => void {
    return this.listeners.onButton(listener);
  }

  onDetectionChange(listener: DetectionListener): () => void {
    return this.listeners.onDetectionChange(listener);
  }

  stop(): void {
    const hid = browserHid();
    if (this.installed && hid) {
      hid.removeEventListener("connect", this.onConnect);
      hid.removeEventListener("disconnect", this.onDisconnect);
    }
    this.installed = false;
    if (this.device) this.detach();
    this.listeners.clear();
  }
}
