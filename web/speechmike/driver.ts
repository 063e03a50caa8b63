import type {
  SpeechMikeDetection,
  SpeechMikeDeviceInfo,
  SpeechMikeDiagnostics,
  SpeechMikeTransport,
} from "./constants";
import type { ButtonListener, DetectionListener } from "./listeners";

export interface SpeechMikeDriver {
  readonly transport: SpeechMikeTransport;
  isAvailable(): boolean;
  start(options?: { interactive?: boolean }): Promise<SpeechMikeDetection>;
  stop(): void;
  setLed(state: "record" | "off"): Promise<void>;
  getDeviceInfo(): SpeechMikeDeviceInfo | null;
  getDetection(): SpeechMikeDetection;
  switchToHidMode(): Promise<boolean>;
  getDiagnostics(): Promise<SpeechMikeDiagnostics>;
  onButton(listener: ButtonListener): () => void;
  onDetectionChange(listener: DetectionListener): () => void;
}
