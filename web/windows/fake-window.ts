// A window system for tests: windows that answer late, fail, or sit on any monitor.
import type { FloatingWindow, MonitorInfo, WindowSystem } from "./window-seam";

export interface FakeWindowOptions {
  /** Each call answers after this many milliseconds (fake timers advance it). */
  delayMs?: number;
  monitor?: MonitorInfo | null;
  /** Method names that reject. */
  failing?: string[];
  /** What innerSize answers, physical; by default the last size set times the scale. */
  innerSize?: { width: number; height: number };
}

export interface FakeWindow extends FloatingWindow {
  visible: boolean;
  position: { x: number; y: number } | null;
  size: { width: number; height: number };
  log: string[];
}

export function fakeWindow(options: FakeWindowOptions = {}): FakeWindow {
  const monitor =
    options.monitor === undefined
      ? { size: { width: 1440, height: 900 }, position: { x: 0, y: 0 }, scaleFactor: 1 }
      : options.monitor;
  const wait = () =>
    options.delayMs ? new Promise<void>((r) => setTimeout(r, options.delayMs)) : Promise.resolve();
  const state: Omit<FakeWindow, keyof FloatingWindow> = {
    visible: false,
    position: null,
    size: { width: 260, height: 64 },
    log: [],
  };
  const op =
    <A extends unknown[], T>(name: string, effect: (...args: A) => T) =>
    async (...args: A): Promise<T> => {
      await wait();
      if (options.failing?.includes(name)) throw new Error(`${name} refusé`);
      state.log.push(name);
      return effect(...args);
    };
  const scale = monitor?.scaleFactor || 1;
  const window: FloatingWindow = {
    show: op("show", () => void (state.visible = true)),
    hide: op("hide", () => void (state.visible = false)),
    setFocusable: op("setFocusable", () => undefined),
    setVisibleOnAllWorkspaces: op("setVisibleOnAllWorkspaces", () => undefined),
    setIgnoreCursorEvents: op("setIgnoreCursorEvents", () => undefined),
    setAlwaysOnTop: op("setAlwaysOnTop", () => undefined),
    setFocus: op("setFocus", () => undefined),
    setSize: op("setSize", (size) => void (state.size = { ...size })),
    setPosition: op("setPosition", (point) => void (state.position = { ...point })),
    innerSize: op(
      "innerSize",
      () =>
        options.innerSize ?? { width: state.size.width * scale, height: state.size.height * scale },
    ),
    scaleFactor: op("scaleFactor", () => scale),
    currentMonitor: op("currentMonitor", () => monitor),
  };
  return Object.assign(state, window);
}

export interface FakeSystem extends WindowSystem {
  emitted: { event: string; payload: unknown }[];
  commands: string[];
  insets: { top: number; right: number; bottom: number; left: number };
}

export function fakeSystem(window: FloatingWindow | null): FakeSystem {
  const system: FakeSystem = {
    emitted: [],
    commands: [],
    insets: { top: 0, right: 0, bottom: 0, left: 0 },
    invoke: async <T>(command: string) => {
      system.commands.push(command);
      return (command === "screen_work_area_insets" ? system.insets : null) as T;
    },
    findWindow: async () => window,
    emit: async (event, payload) => void system.emitted.push({ event, payload }),
  };
  return system;
}
