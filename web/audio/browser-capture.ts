import { type AudioCapture, CaptureCallbacks, systemAudioError } from "./capture";
import { audioTrackSummary, openMicrophone, openSystemAudio } from "./media";
import { createResampler, encodeWav, levelFromSamples, TARGET_SAMPLE_RATE } from "./web-audio";
import { PCM_RECORDER_NAME, PCM_RECORDER_URL } from "./worklet";

export const BROWSER_FIRST_BLOCK_DEADLINE_MS = 2_500;
export const BROWSER_STALL_LIMIT_MS = 4_000;
export const BROWSER_STALL_CHECK_MS = 1_500;
export const KEEP_ALIVE_CHECK_MS = 500;

export const BROWSER_TEXTS = {
  systemAudio:
    "Impossible de capter le son de l’ordinateur dans le navigateur. Partagez l’écran en incluant l’audio, ou utilisez l’application desktop.",
  trackEnded:
    "Le microphone a été libéré pendant la dictée (une autre application l’utilise peut-être, par ex. un onglet Chrome avec le micro actif). Fermez cet usage puis réessayez.",
  fallbackFailed: "Le micro sélectionné ne capte aucun son et la bascule a échoué.",
  noSound:
    "Aucun son capté par le microphone. Vérifiez qu’il n’est pas coupé, qu’aucune autre application (onglet Chrome avec micro actif, visioconférence…) ne le monopolise, ou choisissez un autre micro dans les Réglages.",
  stalled:
    "La capture du micro s’est interrompue pendant la dictée (Orvane en arrière-plan, ou une autre app comme Chrome monopolise le micro). La dictée a été arrêtée : fermez le micro des onglets Chrome si besoin, puis réessayez.",
} as const;

/** What the capture needs of the page; tests hand in a scripted one. */
export interface BrowserAudioEnv {
  mediaDevices(): MediaDevices | undefined;
  createAudioContext(): AudioContext;
  createWorkletNode(context: AudioContext): AudioWorkletNode;
  workletUrl(): string;
}

export const pageAudioEnv: BrowserAudioEnv = {
  mediaDevices: () => (typeof navigator !== "undefined" ? navigator.mediaDevices : undefined),
  createAudioContext: () => new AudioContext({ latencyHint: "interactive" }),
  createWorkletNode: (context) => new AudioWorkletNode(context, PCM_RECORDER_NAME),
  workletUrl: () => PCM_RECORDER_URL,
};

/** The capture inside the page: microphone → worklet → 16 kHz WAV chunks. */
export class BrowserAudioCapture extends CaptureCallbacks implements AudioCapture {
  stream: MediaStream | null = null;
  systemStream: MediaStream | null = null;
  audioContext: AudioContext | null = null;
  workletNode: AudioWorkletNode | null = null;
  workletUrl: string | null = null;
  keepAliveOsc: OscillatorNode | null = null;
  keepAliveGain: GainNode | null = null;
  #keepAliveTimer: ReturnType<typeof setInterval> | null = null;
  #paused = false;
  #capturing = false;
  #framesReceived = 0;
  #watchdog: ReturnType<typeof setTimeout> | null = null;
  #triedDefaultFallback = false;
  #lastFrameAt = 0;
  #stallTimer: ReturnType<typeof setInterval> | null = null;
  #generation = 0;
  readonly #env: BrowserAudioEnv;

  constructor(env: BrowserAudioEnv = pageAudioEnv) {
    super();
    this.#env = env;
  }

  async start(deviceId?: string | null, captureSystemAudio?: boolean): Promise<void> {
    // A start over a running or opening graph replaces it: the old microphone must not stay open.
    this.#teardownGraph();
    this.#capturing = false;
    this.#triedDefaultFallback = false;
    if (!(await this.#openGraph(deviceId ?? null, captureSystemAudio ?? false))) return;
    this.#capturing = true;
    this.#paused = false;
  }

  async stop(): Promise<void> {
    this.#teardownGraph();
    this.#capturing = false;
    this.#paused = false;
  }

  pause(): void {
    this.#paused = true;
  }

  resume(): void {
    this.#paused = false;
    this.#lastFrameAt = Date.now();
  }

  isCapturing(): boolean {
    return this.#capturing && !this.#paused;
  }

  /** False when a stop came while it opened: nothing is left running then. */
  async #openGraph(deviceId: string | null, captureSystemAudio: boolean): Promise<boolean> {
    const opening = this.#generation;
    const stream = await openMicrophone(deviceId, this.#env.mediaDevices());
    if (this.#generation !== opening) {
      // Stopped while the microphone opened (a permission prompt, the move to the default
      // microphone): it must not start recording behind the user's back.
      for (const track of stream.getTracks()) track.stop();
      return false;
    }
    this.stream = stream;
    const g = ++this.#generation;
    const live = () => this.#generation === g && !this.#paused;
    this.#framesReceived = 0;
    this.#lastFrameAt = 0;
    console.info("[audio] capture démarrée sur", audioTrackSummary(this.stream));
    try {
      const context = this.#env.createAudioContext();
      this.audioContext = context;
      context.onstatechange = () => {
        console.info("[audio] AudioContext state =", context.state);
        if (context.state !== "running" && context.state !== "closed") resumeSoon(context);
      };
      resumeSoon(context);
      this.#keepAliveTimer = setInterval(() => {
        if (!live() || context.state === "closed" || context.state === "running") return;
        console.info("[audio] keep-alive resume (state was", context.state, ")");
        resumeSoon(context);
      }, KEEP_ALIVE_CHECK_MS);

      const resampler = createResampler(context.sampleRate, TARGET_SAMPLE_RATE);
      this.workletUrl = this.#env.workletUrl();
      await context.audioWorklet.addModule(this.workletUrl);
      if (this.#generation !== g) return false; // torn down while the worklet loaded
      const source = context.createMediaStreamSource(this.stream);
      const node = this.#env.createWorkletNode(context);
      this.workletNode = node;

      if (captureSystemAudio) {
        const system = await openSystemAudio(this.#env.mediaDevices());
        if (this.#generation !== g) {
          for (const track of system?.getTracks() ?? []) track.stop();
          return false;
        }
        if (system) {
          this.systemStream = system;
          context.createMediaStreamSource(system).connect(node);
          console.info("[audio] son système (getDisplayMedia) mixé au micro");
        } else {
          this.errorCallback?.(systemAudioError(BROWSER_TEXTS.systemAudio));
        }
      }

      node.port.onmessage = (message: MessageEvent<Float32Array>) => {
        if (!live()) return;
        this.#framesReceived += 1;
        this.#lastFrameAt = Date.now();
        this.levelCallback?.(levelFromSamples(message.data));
        const samples = resampler.process(message.data);
        if (samples.length > 0) this.dataCallback?.(encodeWav(samples, TARGET_SAMPLE_RATE));
      };
      source.connect(node);
      node.connect(context.destination);
      try {
        const osc = context.createOscillator();
        const gain = context.createGain();
        osc.frequency.value = 1;
        gain.gain.value = 0;
        osc.connect(gain);
        gain.connect(context.destination);
        osc.start();
        this.keepAliveOsc = osc;
        this.keepAliveGain = gain;
      } catch (error) {
        console.warn("[audio] keep-alive oscillateur KO", error);
      }

      const track = this.stream.getAudioTracks()[0];
      if (track) {
        track.onmute = () =>
          console.warn(
            "[audio] track micro COUPÉ (mute) — autre app (Chrome ?) monopolise-t-elle le micro ?",
          );
        track.onunmute = () => console.info("[audio] track micro réactivé (unmute)");
        track.onended = () => {
          console.warn("[audio] track micro TERMINÉ (ended)");
          if (live()) this.errorCallback?.(new Error(BROWSER_TEXTS.trackEnded));
        };
      }
      this.#armWatchdog(g, deviceId);
      this.#armStallMonitor(g);
      return true;
    } catch (error) {
      // A graph half built must not keep the microphone open.
      if (this.#generation === g) this.#teardownGraph();
      throw error;
    }
  }

  #summary(): string {
    return this.stream ? audioTrackSummary(this.stream) : "flux fermé";
  }

  #armWatchdog(g: number, deviceId: string | null): void {
    this.#watchdog = setTimeout(() => {
      if (this.#generation !== g || this.#paused || this.#framesReceived > 0) return;
      const summary = this.#summary();
      if (deviceId && !this.#triedDefaultFallback) {
        this.#triedDefaultFallback = true;
        console.warn(
          `[audio] aucun son du micro sélectionné (${summary}) — bascule automatique sur le micro par défaut.`,
        );
        this.#teardownGraph();
        this.#openGraph(null, false).catch((error) => {
          console.error("[audio] bascule micro par défaut échouée", error);
          this.errorCallback?.(new Error(BROWSER_TEXTS.fallbackFailed));
        });
        return;
      }
      console.error(`[audio] aucun son capté après bascule (${summary}).`);
      this.errorCallback?.(new Error(BROWSER_TEXTS.noSound));
    }, BROWSER_FIRST_BLOCK_DEADLINE_MS);
  }

  #armStallMonitor(g: number): void {
    this.#stallTimer = setInterval(() => {
      if (
        this.#generation !== g ||
        this.#paused ||
        this.#framesReceived === 0 ||
        !this.#lastFrameAt
      )
        return;
      const elapsed = Date.now() - this.#lastFrameAt;
      if (elapsed < BROWSER_STALL_LIMIT_MS) return;
      console.error(
        `[audio] flux de capture interrompu depuis ${elapsed} ms (${this.#summary()}) — graphe audio probablement suspendu (fenêtre en arrière-plan ?).`,
      );
      this.#teardownGraph();
      this.#capturing = false;
      this.errorCallback?.(new Error(BROWSER_TEXTS.stalled));
    }, BROWSER_STALL_CHECK_MS);
  }

  #teardownGraph(): void {
    if (this.#watchdog !== null) clearTimeout(this.#watchdog);
    if (this.#stallTimer !== null) clearInterval(this.#stallTimer);
    if (this.#keepAliveTimer !== null) clearInterval(this.#keepAliveTimer);
    this.#watchdog = this.#stallTimer = this.#keepAliveTimer = null;
    try {
      this.keepAliveOsc?.stop();
    } catch {
      // never started
    }
    this.keepAliveOsc?.disconnect();
    this.keepAliveGain?.disconnect();
    this.#generation += 1;
    if (this.workletNode) {
      this.workletNode.port.onmessage = null;
      this.workletNode.disconnect();
    }
    if (this.audioContext) {
      this.audioContext.onstatechange = null;
      void this.audioContext.close().catch(() => {});
    }
    for (const track of this.stream?.getTracks() ?? []) track.stop();
    for (const track of this.systemStream?.getTracks() ?? []) track.stop();
    this.stream = this.systemStream = null;
    this.audioContext = null;
    this.workletNode = null;
    this.workletUrl = null;
    this.keepAliveOsc = this.keepAliveGain = null;
  }
}

// A refused resume is tried again by the keep-alive check; it must not surface as an
// unhandled rejection.
function resumeSoon(context: AudioContext): void {
  context.resume().catch(() => {});
}

export function createBrowserAudioCapture(): BrowserAudioCapture {
  return new BrowserAudioCapture();
}
