/** One key for both ways of dictating: held it records while held, tapped it toggles. */
export type PressState =
  "idle" | "pressed-pending" | "hold-recording" | "toggled-recording" | "stop-pressed";
export type PressEvent =
  "press" | "release" | "cancel" | "timer" | "external-start" | "external-stop" | "start-failed";
export type PressEffect = "start" | "stop" | "arm-timer" | "clear-timer";

export const PRESS_TIMING = { holdMs: 500, stopAbsorbMs: 1000 } as const;

type Row = readonly [PressState, readonly PressEffect[]];
const TRANSITIONS: Record<PressState, Partial<Record<PressEvent, Row>>> = {
  idle: {
    press: ["pressed-pending", ["start", "arm-timer"]],
    "external-start": ["toggled-recording", []],
  },
  "pressed-pending": {
    release: ["toggled-recording", ["clear-timer"]],
    timer: ["hold-recording", []],
    cancel: ["idle", ["clear-timer", "stop"]],
    "external-stop": ["idle", ["clear-timer"]],
    "start-failed": ["idle", ["clear-timer"]],
  },
  "hold-recording": {
    release: ["idle", ["stop"]],
    cancel: ["idle", ["stop"]],
    "external-stop": ["idle", []],
    "start-failed": ["idle", []],
  },
  "toggled-recording": {
    press: ["stop-pressed", ["stop", "arm-timer"]],
    "external-stop": ["idle", []],
    "start-failed": ["idle", []],
  },
  "stop-pressed": {
    press: ["stop-pressed", ["arm-timer"]],
    release: ["idle", ["clear-timer"]],
    cancel: ["idle", ["clear-timer"]],
    timer: ["idle", ["clear-timer"]],
    "external-start": ["toggled-recording", ["clear-timer"]],
  },
};

/** An event not listed leaves the state as it is, with no effect. */
export function pressMachineStep(
  state: PressState,
  event: PressEvent,
): { state: PressState; effects: readonly PressEffect[] } {
  const row = TRANSITIONS[state][event];
  return row ? { state: row[0], effects: row[1] } : { state, effects: [] };
}

export interface PressTimers {
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
  now?: () => number;
}

export interface PressMachineOptions {
  start: () => unknown;
  stop: () => unknown;
  isRecording: () => boolean;
  holdMs?: number;
  stopAbsorbMs?: number;
  timers?: PressTimers;
}

const pageTimers: PressTimers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

export class PressMachine {
  private state: PressState = "idle";
  private timer: unknown = null;
  private starting: Promise<void> | null = null;
  private pressedAt = 0;
  /** The press's time on its source's own clock, when it gave one. */
  private pressedAtSource: number | null = null;
  private readonly holdMs: number;
  private readonly stopAbsorbMs: number;
  private readonly timers: PressTimers;

  constructor(private readonly options: PressMachineOptions) {
    this.holdMs = options.holdMs ?? PRESS_TIMING.holdMs;
    this.stopAbsorbMs = options.stopAbsorbMs ?? PRESS_TIMING.stopAbsorbMs;
    this.timers = options.timers ?? pageTimers;
  }

  /**
   * `startAction` replaces `start` for this press, and only when the machine is idle. `at`: the
   * key event's time on its source's clock (a key's own times tell its length better than when
   * a busy page hears of them).
   */
  press(startAction?: () => unknown, at?: number): void {
    if (this.state === "idle") {
      this.pressedAt = this.now();
      this.pressedAtSource = at ?? null;
    }
    this.send("press", this.state === "idle" ? startAction : undefined);
  }
  release(at?: number): void {
    // The press's length decides, not which of the hold timer and the release the page ran first.
    const held =
      at !== undefined && this.pressedAtSource !== null && at >= this.pressedAtSource
        ? at - this.pressedAtSource
        : this.now() - this.pressedAt;
    if (this.state === "pressed-pending" && held >= this.holdMs) this.send("timer");
    // A tap whose release reached the page after the hold timer.
    else if (this.state === "hold-recording" && held < this.holdMs) this.state = "pressed-pending";
    this.send("release");
  }
  cancel(): void {
    this.send("cancel");
  }
  externalStart(): void {
    this.send("external-start");
  }
  externalStop(): void {
    this.send("external-stop");
  }
  getState(): PressState {
    return this.state;
  }
  dispose(): void {
    this.clearTimer();
  }

  private send(event: PressEvent, startAction?: () => unknown): void {
    const step = pressMachineStep(this.state, event);
    this.state = step.state;
    for (const effect of step.effects) {
      if (effect === "start") this.runStart(startAction ?? this.options.start);
      else if (effect === "stop") this.runStop();
      else if (effect === "arm-timer") this.armTimer();
      else this.clearTimer();
    }
  }

  private runStart(action: () => unknown): void {
    const running = (async () => {
      let failed = false;
      try {
        await action();
      } catch {
        failed = true;
      }
      if (failed || !this.options.isRecording()) this.send("start-failed");
    })();
    this.starting = running;
    void running.finally(() => {
      if (this.starting === running) this.starting = null;
    });
  }

  private runStop(): void {
    const pending = this.starting;
    void (async () => {
      if (pending) await pending;
      if (this.state === "idle" || this.state === "stop-pressed") {
        try {
          await this.options.stop();
        } catch {
          // the stop reports its own failures
        }
      }
    })();
  }

  private now(): number {
    return (this.timers.now ?? Date.now)();
  }

  private armTimer(): void {
    this.clearTimer();
    const ms = this.state === "stop-pressed" ? this.stopAbsorbMs : this.holdMs;
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.send("timer");
    }, ms);
  }

  private clearTimer(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }
}
