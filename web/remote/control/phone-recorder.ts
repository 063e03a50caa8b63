import { createBrowserAudioCapture, type AudioCapture } from "../../audio";
import {
  finishCapturePipeline,
  startCapturePipeline,
  TranscriptionLink,
  type ActivityMode,
  type PipelineLink,
} from "../../dictation";
import { getRemoteControlMailbox } from "./mailbox";
import type { RemoteCommand, RemoteCommandKind } from "./types";

const LOG = "[orvane] phone remote";

export type RecorderLink = PipelineLink &
  Pick<TranscriptionLink, "getLastDictationRecordId" | "discardRecording" | "disconnect">;

export interface RecorderDeps {
  now: () => number;
  newId: () => string;
}

const pageDeps: RecorderDeps = { now: () => Date.now(), newId: () => crypto.randomUUID() };

/**
 * The phone as the computer's microphone: it records and transcribes on its own link, and
 * tells the computer what happens through the mailbox.
 */
export class PhoneRemoteRecorder {
  private recording = false;
  private mode: ActivityMode | null = null;

  constructor(
    readonly machineId: string,
    private readonly capture: AudioCapture,
    private readonly link: RecorderLink,
    private readonly mailbox: { publish(command: RemoteCommand): Promise<void> },
    private readonly deps: RecorderDeps = pageDeps,
  ) {}

  isRecording(): boolean {
    return this.recording;
  }

  currentMode(): ActivityMode | null {
    return this.mode;
  }

  async start(mode: ActivityMode): Promise<void> {
    if (this.recording) return;
    this.recording = true;
    this.mode = mode;
    let announced = false;
    try {
      await this.publish("start", mode);
      announced = true;
      await startCapturePipeline(
        this.capture,
        this.link,
      )({
        onPartial: (text) => void this.publish("partial", mode, { text }).catch(publishFailed),
      });
    } catch (error) {
      this.recording = false;
      this.mode = null;
      await this.capture.stop().catch(() => undefined);
      await this.link.discardRecording().catch(() => undefined);
      // The computer already mirrors the session: it must not wait for a stop that never comes.
      if (announced) await this.publish("stop", mode, { text: "" }).catch(publishFailed);
      throw error;
    }
  }

  /** The final text, empty when nothing was recorded or the transcription failed. */
  async stop(): Promise<string> {
    if (!this.recording || !this.mode) return "";
    const mode = this.mode;
    let text = "";
    try {
      const kind = mode === "consultation" ? "ambient_transcription" : "voice_dictation";
      text = await finishCapturePipeline(this.capture, this.link)(kind);
    } catch {
      text = "";
    }
    const recordId = this.link.getLastDictationRecordId();
    this.recording = false;
    this.mode = null;
    await this.publish("stop", mode, { text, recordId: recordId ?? undefined }).catch(
      publishFailed,
    );
    return text;
  }

  /** Forgets the link and the microphone; the page's next recorder has its own. */
  dispose(): void {
    void this.capture.stop().catch(() => undefined);
    this.link.disconnect();
  }

  private publish(
    kind: RemoteCommandKind,
    mode: ActivityMode,
    extra: { text?: string; recordId?: string } = {},
  ): Promise<void> {
    const command: RemoteCommand = {
      id: this.deps.newId(),
      machineId: this.machineId,
      kind,
      mode,
      audioSource: "phone",
      sentAt: this.deps.now(),
    };
    if (extra.text !== undefined) command.text = extra.text;
    if (extra.recordId) command.recordId = extra.recordId;
    return this.mailbox.publish(command);
  }
}

// Its kind only: the message of a failed request may quote what it carried.
function publishFailed(error: unknown): void {
  console.warn(`${LOG}: commande non publiée`, error instanceof Error ? error.name : typeof error);
}

let pageRecorder: PhoneRemoteRecorder | null = null;

/** The page's single recorder, made anew for another machine. */
export function getPhoneRemoteRecorder(machineId: string): PhoneRemoteRecorder {
  if (pageRecorder?.machineId === machineId) return pageRecorder;
  if (pageRecorder && !pageRecorder.isRecording()) pageRecorder.dispose();
  pageRecorder = new PhoneRemoteRecorder(
    machineId,
    createBrowserAudioCapture(),
    new TranscriptionLink(),
    getRemoteControlMailbox(),
  );
  return pageRecorder;
}
