import type { SpeechMikeButton, SpeechMikeButtonEvent, SpeechMikeDetection } from "./constants";
import { diffButtonSets, parseButtonReport, productEntry, type ReportInput } from "./reports";

export type ButtonListener = (event: SpeechMikeButtonEvent) => void;
export type DetectionListener = (detection: SpeechMikeDetection) => void;

function callAll<T>(listeners: Iterable<(value: T) => void>, value: T): void {
  for (const listener of [...listeners]) {
    try {
      listener(value);
    } catch (error) {
      console.warn("[speechmike] écouteur en échec", error);
    }
  }
}

/** The listeners and the held buttons, the same for both drivers. */
export class DriverListeners {
  private readonly buttons = new Set<ButtonListener>();
  private readonly detections = new Set<DetectionListener>();
  private held: SpeechMikeButton[] = [];

  onButton(listener: ButtonListener): () => void {
    const entry: ButtonListener = (e) => listener(e);
    this.buttons.add(entry);
    return () => void this.buttons.delete(entry);
  }

  onDetectionChange(listener: DetectionListener): () => void {
    const entry: DetectionListener = (d) => listener(d);
    this.detections.add(entry);
    return () => void this.detections.delete(entry);
  }

  /**
   * Empties the held set. Every button still held is first reported released: a Record held
   * while the device drops must still end its push-to-talk, or the dictation records the room.
   */
  releaseHeld(): void {
    const held = this.held;
    this.held = [];
    for (const button of held) callAll(this.buttons, { button, pressed: false });
  }

  /** Turns one input report into button events; reports that carry no buttons change nothing. */
  handleReport(productId: number, report: ReportInput): void {
    const product = productEntry(productId);
    if (!product) return;
    const current = parseButtonReport(product, report);
    if (!current) return;
    const events = diffButtonSets(this.held, current);
    this.held = current;
    for (const event of events) callAll(this.buttons, event);
  }

  notifyDetection(detection: SpeechMikeDetection): void {
    callAll(this.detections, detection);
  }

  clear(): void {
    this.buttons.clear();
    this.detections.clear();
  }
}
