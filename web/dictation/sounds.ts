import { decodeWav, type WavSamples } from "../audio";
import { SOUND_URLS, type SoundName } from "../assets";

export type { SoundName };

/** A second request of the same sound within this window is a double trigger, not a new event. */
export const SOUND_REPEAT_MS = 300;

export interface SoundPlayerDeps {
  createContext: () => AudioContext | null;
  /** A buffer of the samples, made without a context; absent where the page has no audio. */
  createBuffer: ((samples: WavSamples) => AudioBuffer | null) | null;
  fetchBytes: (url: string) => Promise<ArrayBuffer>;
  now: () => number;
  target: Pick<Window, "addEventListener" | "removeEventListener"> | null;
}

function audioContextClass(): typeof AudioContext | undefined {
  return (
    globalThis.AudioContext ??
    (globalThis as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext
  );
}

function bufferOf({ sampleRate, channels }: WavSamples): AudioBuffer | null {
  try {
    const buffer = new AudioBuffer({
      length: channels[0]?.length ?? 0,
      numberOfChannels: channels.length,
      sampleRate,
    });
    channels.forEach((samples, channel) => buffer.copyToChannel(samples, channel));
    return buffer;
  } catch {
    return null;
  }
}

function pageDeps(): SoundPlayerDeps {
  return {
    createContext: () => {
      const Ctor = audioContextClass();
      if (!Ctor) return null;
      try {
        return new Ctor();
      } catch {
        return null;
      }
    },
    createBuffer: audioContextClass() && typeof AudioBuffer === "function" ? bufferOf : null,
    fetchBytes: async (url) => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      return response.arrayBuffer();
    },
    now: () => performance.now(),
    target: typeof window === "undefined" ? null : window,
  };
}

export class SoundPlayer {
  private context: AudioContext | null | undefined;
  private gain: GainNode | null = null;
  private readonly buffers = new Map<SoundName, AudioBuffer>();
  private readonly lastPlayed = new Map<SoundName, number>();
  private preloaded = false;
  private playing = 0;
  private suspending = false;

  constructor(private readonly deps: SoundPlayerDeps = pageDeps()) {}

  private ensureContext(): AudioContext | null {
    if (this.context === undefined) {
      this.context = this.deps.createContext();
      if (this.context) {
        try {
          this.gain = this.context.createGain();
          this.gain.gain.value = 0.5;
          this.gain.connect(this.context.destination);
        } catch {
          this.gain = null;
        }
      }
    }
    return this.context;
  }

  /**
   * Once per page; a sound whose fetch or decoding fails stays silent. The sounds are plain PCM,
   * read here without a context: the context, and the engine's audio output behind it, start with
   * the first gesture or the first sound rather than with the page.
   */
  preload(): void {
    if (this.preloaded) return;
    this.preloaded = true;
    const createBuffer = this.deps.createBuffer;
    if (!createBuffer) return;
    for (const [name, url] of Object.entries(SOUND_URLS) as [SoundName, string][]) {
      void this.deps
        .fetchBytes(url)
        .then((bytes) => {
          const samples = decodeWav(bytes);
          const buffer = samples && createBuffer(samples);
          if (buffer) this.buffers.set(name, buffer);
        })
        .catch(() => undefined);
    }
    const target = this.deps.target;
    if (!target) return;
    // Pages may only start audio after a gesture: the first one makes the context, if the first
    // sound has not, and starts it.
    const resume = () => {
      const context = this.ensureContext();
      if (context?.state === "suspended")
        void context
          .resume()
          .then(() => this.suspendWhenSilent(context))
          .catch(() => undefined);
      target.removeEventListener("pointerdown", resume, true);
      target.removeEventListener("keydown", resume, true);
    };
    target.addEventListener("pointerdown", resume, { capture: true, passive: true });
    target.addEventListener("keydown", resume, { capture: true, passive: true });
  }

  /** Whether the audio output exists: made by a gesture or an earlier sound, or none to make. */
  get outputReady(): boolean {
    return this.context !== undefined;
  }

  play(name: SoundName): void {
    try {
      const buffer = this.buffers.get(name);
      if (!buffer) return;
      const context = this.ensureContext();
      if (!context || !this.gain) return;
      const now = this.deps.now();
      const last = this.lastPlayed.get(name);
      if (last !== undefined && now - last < SOUND_REPEAT_MS) return;
      this.lastPlayed.set(name, now);
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(this.gain);
      source.onended = () => {
        this.playing -= 1;
        source.disconnect();
        this.suspendWhenSilent(context);
      };
      if (context.state === "suspended") void context.resume().catch(() => undefined);
      source.start();
      this.playing += 1;
    } catch {
      // a sound never stops what it accompanies
    }
  }

  /**
   * A running context renders silence for ever on its own threads, costing CPU and memory in
   * the web process between dictations: it runs only while a sound plays.
   */
  private suspendWhenSilent(context: AudioContext): void {
    if (this.playing > 0 || this.suspending || context.state !== "running") return;
    this.suspending = true;
    void context
      .suspend()
      .catch(() => undefined)
      .finally(() => {
        this.suspending = false;
        // A sound asked for while the context was being suspended.
        if (this.playing > 0) void context.resume().catch(() => undefined);
      });
  }
}

let pagePlayer: SoundPlayer | null = null;
function player(): SoundPlayer {
  pagePlayer ??= new SoundPlayer();
  return pagePlayer;
}

/** Tests give the page a player over fakes. */
export function setSoundPlayer(next: SoundPlayer | null): void {
  pagePlayer = next;
}

export const preloadSounds = (): void => player().preload();
export const playSound = (name: SoundName): void => player().play(name);
export const soundOutputReady = (): boolean => player().outputReady;
export const playStartSound = (): void => playSound("start");
export const playStopSound = (): void => playSound("stop");
export const playErrorSound = (): void => playSound("error");
export const playModeSwitchSound = (): void => playSound("switch");
export const playDeliveredSound = (): void => playSound("delivered");
